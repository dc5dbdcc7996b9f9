#!/usr/bin/env bash
# CI, Windows stage: cross-builds the program and the tests with MinGW-w64
# and runs every test under Wine, headless, in a Wine prefix of the build's.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "windows: install MinGW-w64, Wine and the GoogleTest sources"
need_packages cmake make g++-mingw-w64-x86-64 wine wine64 googletest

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
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init < /dev/null
fi

stage "windows: tests under Wine"
# The prefix's server stays up for a few seconds after its last program;
# waiting for it leaves nothing running behind the stage.
trap 'wineserver --wait || true' EXIT
ctest --test-dir build-windows --output-on-failure -j 4 < /dev/null
