#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks wine_start.sh with a stand-in for Wine that behaves, try by try, as
# each case says: a run that Wine failed to start (a status, no output) is
# started once more and says so; any other run, failed or not, is run once
# and passed on as it is.
#
#   wine_start_test.sh WINE_START_SH
set -u
wine_start=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The stand-in: try N (from 1) does what word N of $TRIES says:
#   silent:S  exit with status S and no output
#   test:S    write a line to each stream, exit with status S
cat > "$dir/wine" <<'EOF'
#!/usr/bin/env bash
count=$(($(cat "$COUNTER" 2>/dev/null || echo 0) + 1))
echo "$count" > "$COUNTER"
read -ra tries <<< "$TRIES"
what=${tries[$((count - 1))]}
case $what in
  silent:*) exit "${what#*:}" ;;
  test:*) echo "out of try $count: $*"; echo "err of try $count" >&2
          exit "${what#*:}" ;;
esac
EOF
chmod +x "$dir/wine"

failed=0
# tries | status | tries made | standard output | a restart on standard error
cases=(
  "test:0|0|1|out of try 1: x.exe --a|no"
  "test:1|1|1|out of try 1: x.exe --a|no"
  "silent:0|0|1||no"
  "silent:1 test:0|0|2|out of try 2: x.exe --a|yes"
  "silent:53 test:1|1|2|out of try 2: x.exe --a|yes"
  "silent:1 silent:1|1|2||yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r tries want_status want_count want_out want_restart <<< "$entry"
  rm -f "$dir/count"
  status=0
  COUNTER=$dir/count TRIES=$tries \
    bash "$wine_start" env "$dir/wine" x.exe --a > "$dir/out" 2> "$dir/err" ||
    status=$?
  count=$(cat "$dir/count")
  restart=no
  if grep -q '^wine_start.sh: Wine did not start x.exe --a (status [0-9]*, no output): starting it once more$' "$dir/err"; then
    restart=yes
  fi
  out=$(cat "$dir/out")
  if [ "$status" != "$want_status" ] || [ "$count" != "$want_count" ] ||
    [ "$out" != "$want_out" ] || [ "$restart" != "$want_restart" ]; then
    echo "tries '$tries': status $status, $count tries, restart $restart," \
      "output '$out'; expected $want_status, $want_count, $want_restart," \
      "'$want_out'"
    cat "$dir/err"
    failed=1
  fi
  # Each stream keeps its own text.
  if [ -n "$want_out" ] && ! grep -q "^err of try $want_count$" "$dir/err"; then
    echo "tries '$tries': the test's standard error is not on standard error"
    failed=1
  fi
done
exit "$failed"
