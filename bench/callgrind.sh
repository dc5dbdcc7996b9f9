#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/callgrind.sh [BASELINE]: instructions per record and per lookup, by
# callgrind, which the machine's load does not move. Builds the program and
# acesso-bench-files in the build directory, writes N records and M found
# lookups (100,000 each by default), and counts the instructions (Ir, all
# threads together) of three runs of the program:
#   empty:      no records and no queries, the cost of starting and ending;
#   load:       the N records and an empty query file;
#   whole run:  the N records and the M queries.
# Per record is (load - empty) / N, per lookup (whole run - load) / M. With
# BASELINE (another build of the program), the same for it, and the ratio
# of this program's figures to its.
#
# The environment may change the defaults: BUILD=build, N=100000, M=100000,
# DIR (where the files go; by default bench-data/callgrind in the build
# directory).
set -euo pipefail

programs=()
if [ $# -gt 1 ]; then
  echo "usage: bench/callgrind.sh [BASELINE]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  if [ ! -x "$1" ]; then
    echo "bench/callgrind.sh: not an executable program: $1" >&2
    exit 2
  fi
  baseline=$(realpath "$1")
fi
if [ -n "${DIR:-}" ]; then
  mkdir -p "$DIR"
  DIR=$(realpath "$DIR")
fi

cd "$(dirname "$0")/.."
build=$(realpath "${BUILD:-build}")
n=${N:-100000}
m=${M:-100000}
dir=${DIR:-$build/bench-data/callgrind}
command -v valgrind >/dev/null || {
  echo "bench/callgrind.sh: valgrind is not installed (Debian: valgrind)" >&2
  exit 1
}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 4 --target acesso-direto acesso-bench-files >/dev/null
programs=("$build/acesso-direto")
if [ -n "${baseline:-}" ]; then programs+=("$baseline"); fi

# The three trees, each laid out as the program expects.
rm -rf "$dir"
"$build/bench/acesso-bench-files" "$n" "$m" "$dir/whole"
"$build/bench/acesso-bench-files" 0 0 "$dir/empty"
mkdir -p "$dir/load/work"
ln "$dir/whole/TORVA32.txt" "$dir/load/TORVA32.txt" 2>/dev/null ||
  cp "$dir/whole/TORVA32.txt" "$dir/load/TORVA32.txt"
: >"$dir/load/TORVA33.TXT"

# instructions PROGRAM TREE: runs PROGRAM under callgrind in TREE/work and
# prints the instructions it executed; its outputs are deleted after it.
instructions() {
  local program=$1 tree=$2 status=0
  (cd "$tree/work" &&
    valgrind --tool=callgrind --log-file="$tree/valgrind.log" \
      --callgrind-out-file="$tree/callgrind.out" "$program" \
      </dev/null >"$tree/stdout.txt" 2>"$tree/stderr.txt") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "bench/callgrind.sh: $program failed (status $status) in $tree;" \
      "see $tree/stderr.txt and $tree/valgrind.log" >&2
    exit 1
  fi
  awk '/^summary:/ { print $2 }' "$tree/callgrind.out"
  rm -f "$tree/AcessoDireto.dsk" "$tree/stdout.txt" "$tree/callgrind.out"
}

echo "bench/callgrind.sh: N = $n records, M = $m lookups; instructions (Ir)"
printf '%-6s%14s%14s%14s%12s%12s\n' "" "empty" "load" "whole run" \
  "per record" "per lookup"
per_record=()
per_lookup=()
names=(A B)
for i in "${!programs[@]}"; do
  empty=$(instructions "${programs[$i]}" "$dir/empty")
  load=$(instructions "${programs[$i]}" "$dir/load")
  whole=$(instructions "${programs[$i]}" "$dir/whole")
  per_record+=("$(awk -v a="$load" -v b="$empty" -v n="$n" \
    'BEGIN { printf("%.1f", (n > 0) ? (a - b) / n : 0) }')")
  per_lookup+=("$(awk -v a="$whole" -v b="$load" -v m="$m" \
    'BEGIN { printf("%.1f", (m > 0) ? (a - b) / m : 0) }')")
  printf '%-6s%14s%14s%14s%12s%12s\n' "${names[$i]}" "$empty" "$load" \
    "$whole" "${per_record[$i]}" "${per_lookup[$i]}"
done
if [ "${#programs[@]}" -eq 2 ]; then
  awk -v a="${per_record[0]}" -v b="${per_record[1]}" \
    -v c="${per_lookup[0]}" -v d="${per_lookup[1]}" \
    'BEGIN { printf("%-6s%42s%12.3f%12.3f\n", "A/B", "",
             (b > 0) ? a / b : 0, (d > 0) ? c / d : 0) }'
fi
for i in "${!programs[@]}"; do echo "${names[$i]}: ${programs[$i]}"; done
rm -rf "$dir"
