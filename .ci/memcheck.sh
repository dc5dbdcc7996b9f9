#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI: runs every test that starts the built program (ctest label "program":
# the black-box cases and the model-based cases) once more with the program
# under valgrind's memcheck. Any memory error or leak makes valgrind end the
# program with status 99 and adds its report to the case's standard error
# text, so the case fails and shows the report.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "memcheck: install"
need_packages cmake make g++ libgtest-dev valgrind acl attr

stage "memcheck: build"
# The plain build of the README's test command (nothing to do when .ci/run
# has just made it): valgrind checks the program without sanitizers.
cmake -S . -B build -DACESSO_SANITIZE=OFF
cmake --build build -j 4

stage "memcheck: the program's tests under valgrind"
export ACESSO_PROGRAM_WRAPPER="valgrind -q --log-fd=9 --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible"
ctest --test-dir build -L program --output-on-failure -j "$(nproc)"
