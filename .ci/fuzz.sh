#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI: builds the libFuzzer targets of fuzz/ with clang++ and runs them side by
# side, each for FUZZ_SECONDS (60) on its seed corpus. A crash, a leak, a
# sanitizer report or a failed check fails the stage; the log shows the
# report and the input that caused it, in hex.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
targets=(bucket_format extrair_aluno inspect line_reader program query_reader)

stage "fuzz: install"
# clang for clang++, libclang-rt-14-dev for the libFuzzer runtime.
need_packages cmake make clang libclang-rt-14-dev xxd

stage "fuzz: build"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DACESSO_FUZZ=ON \
  -DACESSO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j 4

stage "fuzz: ${#targets[@]} targets, ${FUZZ_SECONDS}s each, side by side"
# The targets write their scratch files in TMPDIR: memory when there is any.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/acesso-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
runs=build-fuzz/runs
rm -rf "$runs"
declare -A pid
for t in "${targets[@]}"; do
  mkdir -p "$runs/$t/corpus" "$runs/$t/artifacts"
  # A smaller ASan quarantine keeps them all side by side within a small
  # machine's memory.
  TMPDIR="$scratch" \
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=64 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/fuzz/${t}_fuzz" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$runs/$t/artifacts/" \
    "$runs/$t/corpus" "fuzz/corpus/$t" >"$runs/$t/log" 2>&1 &
  pid[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pid[$t]}" || status=$?
  log="$runs/$t/log"
  runs_line=$(grep -E '^Done [0-9]+ runs' "$log" || true)
  printf '%-14s %s (exit %s)\n' "$t" "${runs_line:-no summary}" "$status"
  artifacts=("$runs/$t/artifacts"/*)
  if [ "$status" -ne 0 ] || [ -e "${artifacts[0]}" ] ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    failed=1
    echo "--- $t failed; the end of its log:"
    tail -n 60 "$log"
    for a in "${artifacts[@]}"; do
      [ -e "$a" ] || continue
      echo "--- reproducer $a ($(stat -c %s "$a") bytes; run: build-fuzz/fuzz/${t}_fuzz $a)"
      head -c 4096 "$a" | xxd
    done
  fi
done
exit "$failed"
