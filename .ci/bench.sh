#!/usr/bin/env bash
# CI smoke run of the benchmark: builds it and runs it once on small files,
# which shows that it works end to end. No timing is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "benchmark smoke run"
cmake -S . -B build && cmake --build build -j 4 --target acesso-bench
build/bench/acesso-bench 3000 3000
