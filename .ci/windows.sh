#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, Windows stage: cross-builds the program and the tests with MinGW-w64
# and runs every test under Wine, headless, in a Wine prefix of the build's.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "windows: install MinGW-w64, Wine and the GoogleTest sources"
need_packages cmake make g++-mingw-w64-x86-64 wine wine64 googletest libcli11-dev

# No display, no debug chatter, no offer to install Mono or Gecko, and
# nothing read from the terminal.
export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

stage "windows: cross build"
cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j 4

stage "windows: Wine prefix"
# One server for the whole stage, started before anything else in the
# prefix: then Wine's own services start here, with their output in a log,
# and no test leaves them holding its output pipe. The server is this
# prefix's own, and it is stopped however the stage ends.
mkdir -p "$WINEPREFIX"
wineserver --wait
wineserver --persistent
trap 'wineserver --kill || true' EXIT
wineboot --init > build-windows/wineboot.log 2>&1 < /dev/null

stage "windows: tests under Wine"
ctest --test-dir build-windows --output-on-failure -j 4 < /dev/null
