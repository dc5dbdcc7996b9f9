#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI smoke run of the benchmarks: builds them and runs each once on small
# files, which shows that they work end to end. No timing is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "benchmark smoke run"
need_packages valgrind
cmake -S . -B build &&
  cmake --build build -j 4 --target acesso-bench acesso-bench-files acesso-inspect-bench acesso-line-count-bench acesso-merged-streams-bench
build/bench/acesso-bench 3000 3000
# Pinned to one core and to the whole mask, with the built program as its
# own baseline, through the script that gives the whole table.
SIZES=3000 CORES=all,1 bash bench/run.sh build/acesso-direto
N=3000 M=3000 bash bench/callgrind.sh build/acesso-direto
build/bench/acesso-inspect-bench 1000
build/bench/acesso-line-count-bench 4
build/bench/acesso-merged-streams-bench 3000
