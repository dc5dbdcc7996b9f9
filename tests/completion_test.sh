#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the bash completion of both programs as bash does at a Tab: each
# case sets COMP_WORDS and COMP_CWORD from a command line, the cursor at its
# end, calls the program's completion function and compares the replies.
#   completion_test.sh COMPLETION_DIR ACESSO_DIRETO ACESSO_INSPECT
# The options that the completion offers are held against each program's
# --help.
set -u
completion_dir=$1 direto=$2 inspect=$3

# Sourced as bash-completion would, with nothing of its own loaded.
source "$completion_dir/acesso-direto" || exit 1
source "$completion_dir/acesso-inspect" || exit 1

# The options of a program's help: the option column of the lines of its
# "Options:" block, each -x and --name in it.
help_options() {
  "$2" --help | tr -d '\r' | sed -n '/^Options:$/,/^$/s/^  \(-.*\)/\1/p' |
    sed 's/  .*//' | grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' '
}
declare -A all_options
all_options[acesso-direto]=$(help_options acesso-direto "$direto" | sort -u)
all_options[acesso-inspect]=$(help_options acesso-inspect "$inspect" | sort -u)

tree=$(mktemp -d) || exit 1
trap 'rm -rf "$tree"' EXIT
cd "$tree" || exit 1
mkdir sub
touch TORVA32.txt TORVA33.TXT dados.dsk 'com espaco.dsk' -- -traco.dsk

failures=0 cases=0
# check SPLIT PROGRAM LINE EXPECTED
# SPLIT is "=" when '=' is a word break (bash's default), "-" when not.
# EXPECTED lists the replies, sorted, one space apart; "@options" stands for
# the program's options that begin with the current word, and a following
# "~X" takes X out of them.
check() {
  local split=$1 program=$2 line=$3 expected=$4
  local words=() word
  read -r -a words <<<"$program $line"
  [[ $line == *' ' || -z $line ]] && words+=('')
  if [[ $split == = ]]; then
    local joined=("${words[@]}")
    words=()
    for word in "${joined[@]}"; do
      while [[ $word == *=* ]]; do
        [[ -n ${word%%=*} ]] && words+=("${word%%=*}")
        words+=('=')
        word=${word#*=}
      done
      [[ -n $word || ${#words[@]} -eq 0 || ${words[-1]} != = ]] && words+=("$word")
    done
  fi
  local cur=${words[-1]}
  if [[ $expected == @options* ]]; then
    local removed=" ${expected#@options} " option list=()
    while read -r option; do
      [[ $option == "$cur"* && $removed != *" ~$option "* ]] && list+=("$option")
    done <<<"${all_options[$program]}"
    expected=${list[*]}
  fi
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="$program $line"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function=_${program//-/_}
  "$function" "$program" "$cur" "${words[-2]-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  got=${got% }
  got=${got# }
  cases=$((cases + 1))
  if [[ $got != "$expected" ]]; then
    failures=$((failures + 1))
    printf 'FAIL %s %s [%s] (words:' "$split" "$program" "$line"
    printf ' <%s>' "${words[@]}"
    printf ')\n  expected: %s\n  got:      %s\n' "$expected" "$got"
  else
    printf 'ok   %s %s %-26s -> %s\n' "$split" "$program" "[$line]" "$got"
  fi
}

files='-traco.dsk TORVA32.txt TORVA33.TXT com espaco.dsk dados.dsk sub'
while IFS='|' read -r split program line expected; do
  [[ -z $split || $split == '#'* ]] && continue
  check "$split" "$program" "$line" "$expected"
done <<EOF_CASES
# split|program|line|expected replies
=|acesso-direto||@options
=|acesso-direto|-|@options
=|acesso-direto|--|@options
=|acesso-direto|--s|--strict --students
=|acesso-direto|--no|--no-pause
=|acesso-direto|--no-pause |@options ~--no-pause
=|acesso-direto|-h --|@options ~--help
=|acesso-direto|--q|--queries --quiet
=|acesso-direto|-q --|@options ~--quiet
=|acesso-direto|--students x --data y --|@options ~--students ~--data
=|acesso-direto|--students |$files
=|acesso-direto|--students T|TORVA32.txt TORVA33.TXT
=|acesso-direto|--data d|dados.dsk
=|acesso-direto|--queries c|com espaco.dsk
=|acesso-direto|--queries s|sub
=|acesso-direto|--students=|$files
=|acesso-direto|--students=T|TORVA32.txt TORVA33.TXT
=|acesso-direto|--queries=TORVA33|TORVA33.TXT
=|acesso-direto|--data=x --queries=T|TORVA32.txt TORVA33.TXT
=|acesso-direto|--no-pause=|
=|acesso-direto|x|
-|acesso-direto|--students=T|--students=TORVA32.txt --students=TORVA33.TXT
-|acesso-direto|--data=d|--data=dados.dsk
-|acesso-direto|--no-pause=|
=|acesso-inspect|-|@options
=|acesso-inspect|--|@options
=|acesso-inspect|--c|--csv
=|acesso-inspect|--f|--faults
=|acesso-inspect|--m|--map
=|acesso-inspect|--map --|@options ~--map ~--csv ~--faults
=|acesso-inspect|--map --bucket 2 --|@options ~--map ~--csv ~--faults ~--bucket
=|acesso-inspect||$files
=|acesso-inspect|T|TORVA32.txt TORVA33.TXT
=|acesso-inspect|--bucket |
=|acesso-inspect|--bucket 1|
=|acesso-inspect|--bucket=|
=|acesso-inspect|--bucket=1|
=|acesso-inspect|--csv=|
=|acesso-inspect|--bucket 2 d|dados.dsk
=|acesso-inspect|--bucket=2 d|dados.dsk
=|acesso-inspect|--csv --|@options ~--csv ~--map
=|acesso-inspect|--faults --|@options ~--faults ~--map
=|acesso-inspect|--csv --faults --|@options ~--csv ~--faults ~--map
=|acesso-inspect|dados.dsk |@options
=|acesso-inspect|dados.dsk T|
=|acesso-inspect|- |@options
=|acesso-inspect|-- -|-traco.dsk
=|acesso-inspect|-- |$files
=|acesso-inspect|-- x |
-|acesso-inspect|--bucket=|
-|acesso-inspect|--bucket=2 d|dados.dsk
EOF_CASES

echo "$cases cases, $failures failed"
((failures == 0))
