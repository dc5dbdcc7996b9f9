#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows build's acesso-direto under Wine, with its data file on a
# file system of 64 KiB (a tmpfs mounted for the test, as root; skipped,
# status 77, where no mount can be made): a load of 804,000 bytes of
# buckets always fills it, which Wine reports as a write cut short, then
# as a full disk. The run fails with "No space left on device", the old data
# file stays whole, and nothing is left beside it.
#
#   wine_full_disk_test.sh EMULATOR... PROGRAM
set -u
program=${*: -1}
emulator=("${@:1:$#-1}")
dir=$(mktemp -d)
cleanup() {
  umount "$dir/small" 2> /dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/work" "$dir/small"
if ! mount -t tmpfs -o size=64k tmpfs "$dir/small" 2> /dev/null; then
  echo "skipped: no tmpfs can be mounted here"
  exit 77
fi
for ((n = 1; n <= 3000; ++n)); do
  printf '%07d%-32s%-32s%d\n' $((2024000 + n)) "Aluna $n" "Rua $n" $((n % 10))
done > "$dir/TORVA32.txt"
printf '1 1\n' > "$dir/TORVA33.TXT"
printf 'the old data file' > "$dir/small/AcessoDireto.dsk"
cd "$dir/work" || exit 1
"${emulator[@]}" "$program" --data '..\small\AcessoDireto.dsk' --no-pause \
  > /dev/null 2> "$dir/err" < /dev/null
status=$?
failed=0
expect() {  # what, got, wanted
  if [[ $2 != "$3" ]]; then
    echo "$1: got '$2', wanted '$3'"
    failed=1
  fi
}
expect status "$status" 1
expect "standard error" "$(tr -d '\r' < "$dir/err")" \
  'acesso-direto: ..\small\AcessoDireto.dsk: No space left on device'
expect "the data file" "$(cat "$dir/small/AcessoDireto.dsk")" 'the old data file'
expect "the directory" "$(ls -A "$dir/small")" 'AcessoDireto.dsk'
exit $failed
