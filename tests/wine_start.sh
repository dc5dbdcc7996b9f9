#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one test program of the Windows build under Wine for ctest:
#
#   wine_start.sh EMULATOR... PROGRAM.exe [ARGUMENT]...
#
# Every test program writes to its standard output as soon as it starts
# (GoogleTest's first lines, or its list of tests), so a run that ends with
# a status other than 0 and has written nothing at all, on either stream,
# never reached the test program: Wine itself failed to start it. Such a
# run, and only such a run, is started once more, and this says so on
# standard error, in the test's log. A test that fails, or a program that
# cannot start at all, fails as it is.
set -u

out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT

# Standard input is the test's own on both tries; ctest gives /dev/null.
"$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  # The program and its arguments, without the emulator's words before it.
  program=("$@")
  while [ ${#program[@]} -gt 1 ] && [[ ${program[0]} != *.exe ]]; do
    program=("${program[@]:1}")
  done
  echo "wine_start.sh: Wine did not start ${program[*]} (status $status," \
    "no output): starting it once more" >&2
  "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
