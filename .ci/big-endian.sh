#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, big-endian stage: cross-builds every target for s390x, linked
# statically, and runs every test under qemu-user, so that the data file is
# shown to be written and read the same on a big-endian machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "big-endian: install the s390x compiler, qemu-user and the GoogleTest sources"
need_packages cmake make g++-s390x-linux-gnu qemu-user-static googletest libcli11-dev acl attr

stage "big-endian: cross build"
cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
cmake --build build-s390x -j 4
# The tests below prove nothing unless they run on a big-endian machine.
s390x-linux-gnu-readelf -h build-s390x/acesso-direto | grep -q 'big endian'

stage "big-endian: tests under qemu-s390x"
ctest --test-dir build-s390x --output-on-failure -j 4 < /dev/null
