#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI smoke run of the benchmarks: builds them and runs each once on small
# files, which shows that they work end to end. No timing is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "benchmark smoke run"
cmake -S . -B build &&
  cmake --build build -j 4 --target acesso-bench acesso-inspect-bench acesso-line-count-bench
build/bench/acesso-bench 3000 3000
build/bench/acesso-inspect-bench 1000
build/bench/acesso-line-count-bench 4
