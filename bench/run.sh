#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/run.sh [BASELINE]: the whole benchmark table in one command. Builds
# acesso-bench and the program in the build directory, then at N = M =
# 1,000,000 and at N = M = 10,000,000 times the program on all the cores of
# this process's mask, pinned to one and pinned to two, against the I/O
# floor; with BASELINE (another build of the program, e.g. of an older
# commit), that program too, interleaved with this one in every round, and
# the ratios of the two.
#
# The environment may change the defaults: BUILD=build (the build
# directory), SIZES="1000000 10000000" (N = M for each table), CORES=all,1,2,
# RUNS=3 (rounds, at least 3), DIR (where the files go; by default
# bench-data in the build directory, which must hold about 5 GB at 10M).
set -euo pipefail

baseline=()
if [ $# -gt 1 ]; then
  echo "usage: bench/run.sh [BASELINE]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  if [ ! -x "$1" ]; then
    echo "bench/run.sh: not an executable program: $1" >&2
    exit 2
  fi
  baseline=(--baseline "$(realpath "$1")")
fi
dir=()
if [ -n "${DIR:-}" ]; then
  mkdir -p "$DIR"
  dir=("$(realpath "$DIR")")
fi

cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 4 --target acesso-bench >/dev/null

echo "bench/run.sh: $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -sr)," \
  "$(nproc) cores for this process, commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
for n in ${SIZES:-1000000 10000000}; do
  echo
  "$build/bench/acesso-bench" --cores "${CORES:-all,1,2}" --runs "${RUNS:-3}" \
    "${baseline[@]}" "$n" "$n" "${dir[@]}"
done
