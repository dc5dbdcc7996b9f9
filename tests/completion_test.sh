#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the bash completion of the three programs as bash does at a Tab: each
# case sets COMP_WORDS and COMP_CWORD from a command line, the cursor at its
# end, calls the program's completion function and compares the replies.
# Every case runs under each of several sets of glob options, which the
# replies must not depend on, and the function must write nothing.
#   completion_test.sh COMPLETION_DIR ACESSO_DIRETO ACESSO_INSPECT ACESSO_EDIT
# The options that the completion offers are held against each program's
# --help.
set -u
completion_dir=$1 direto=$2 inspect=$3 edit=$4

# Sourced as bash-completion would, with nothing of its own loaded:
# acesso-inspect's first, which loads what it takes from acesso-direto's.
source "$completion_dir/acesso-inspect" || exit 1
source "$completion_dir/acesso-edit" || exit 1
source "$completion_dir/acesso-direto" || exit 1

# The options of a program's help: the option column of the lines of its
# "Options:" block, each -x and --name in it.
help_options() {
  "$2" --help | tr -d '\r' | sed -n '/^Options:$/,/^$/s/^  \(-.*\)/\1/p' |
    sed 's/  .*//' | grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' '
}
declare -A all_options
all_options[acesso-direto]=$(help_options acesso-direto "$direto" | sort -u)
all_options[acesso-inspect]=$(help_options acesso-inspect "$inspect" | sort -u)
all_options[acesso-edit]=$(help_options acesso-edit "$edit" | sort -u)

tree=$(mktemp -d) || exit 1
trap 'rm -rf "$tree"' EXIT
# The completion runs in work/; what it writes goes to written, beside it.
mkdir "$tree/work" && cd "$tree/work" || exit 1
mkdir sub home
touch TORVA32.txt TORVA33.TXT dados.dsk 'com espaco.dsk' -- -traco.dsk
# Names that are patterns or hold a line end, beside the names that they
# would match as patterns.
touch 'sub/turma[1].dsk' sub/turma1.dsk 'sub/a*' sub/abc sub/abd \
  'sub/q?.dsk' sub/qX.dsk $'sub/nova\nlinha.dsk' sub/nova
touch home/notas.dsk
HOME=$tree/work/home

failures=0 cases=0
# check SPLIT PROGRAM LINE EXPECTED
# SPLIT is "=" when '=' is a word break (bash's default), "-" when not.
# LINE is split at its spaces into words, each then read as printf's %b
# reads it: \x20 is a space within a word, \\ a backslash that the user
# types. EXPECTED lists the replies, each as printf's %q writes it, sorted,
# one space apart; "@files" stands for the names in the working directory,
# "@options" for the program's options that begin with the current word,
# and a following "~X" takes X out of them.
check() {
  local split=$1 program=$2 line=$3 expected=$4
  local words=() word
  read -r -a words <<<"$program $line"
  [[ $line == *' ' || -z $line ]] && words+=('')
  for word in "${!words[@]}"; do
    printf -v "words[$word]" '%b' "${words[word]}"
  done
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
  [[ $expected == @files ]] && expected=$files
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="$program $line"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function=_${program//-/_}
  ((${#globs[@]})) && shopt -s "${globs[@]}"
  "$function" "$program" "$cur" "${words[-2]-}" 2>"$tree/written"
  ((${#globs[@]})) && shopt -u "${globs[@]}"
  local replies=() reply got written
  for reply in "${COMPREPLY[@]}"; do
    printf -v reply '%q' "$reply"
    replies+=("$reply")
  done
  got=$(printf '%s\n' "${replies[@]}" | LC_ALL=C sort | tr '\n' ' ')
  got=${got% }
  got=${got# }
  written=$(<"$tree/written")
  cases=$((cases + 1))
  if [[ $got != "$expected" || -n $written ]]; then
    failures=$((failures + 1))
    printf 'FAIL %s %s [%s] with {%s} (words:' "$split" "$program" "$line" \
      "${globs[*]}"
    printf ' <%s>' "${words[@]}"
    printf ')\n  expected: %s\n  got:      %s\n' "$expected" "$got"
    [[ -n $written ]] && printf '  wrote:    %s\n' "$written"
  else
    printf 'ok   %s %s %-26s -> %s\n' "$split" "$program" "[$line]" "$got"
  fi
}

files='-traco.dsk TORVA32.txt TORVA33.TXT com\ espaco.dsk dados.dsk home sub'
# The cases: split|program|line|expected replies.
IFS= read -r -d '' cases_table <<'EOF_CASES'
# split|program|line|expected replies
=|acesso-direto||@options
=|acesso-direto|-|@options
=|acesso-direto|--|@options
=|acesso-direto|--s|--strict --students
=|acesso-direto|--no|--no-pause
=|acesso-direto|--encoding w|windows-1252
=|acesso-direto|--no-pause |@options ~--no-pause
=|acesso-direto|-h --|@options ~--help
=|acesso-direto|--q|--queries --quiet
=|acesso-direto|-q --|@options ~--quiet
=|acesso-direto|--students x --data y --|@options ~--students ~--data
=|acesso-direto|--students |@files
=|acesso-direto|--students T|TORVA32.txt TORVA33.TXT
=|acesso-direto|--data d|dados.dsk
=|acesso-direto|--queries c|com\ espaco.dsk
=|acesso-direto|--queries s|sub
=|acesso-direto|--students=|@files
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
=|acesso-inspect||@files
=|acesso-inspect|T|TORVA32.txt TORVA33.TXT
=|acesso-inspect|--bucket |
=|acesso-inspect|--bucket 1|
=|acesso-inspect|--bucket=|
=|acesso-inspect|--bucket=1|
=|acesso-inspect|--csv=|
=|acesso-inspect|--bucket 2 d|dados.dsk
=|acesso-inspect|--encoding b|bytes
=|acesso-inspect|--encoding bytes d|dados.dsk
=|acesso-inspect|--bucket=2 d|dados.dsk
=|acesso-inspect|--csv --|@options ~--csv ~--map
=|acesso-inspect|--faults --|@options ~--faults ~--map
=|acesso-inspect|--csv --faults --|@options ~--csv ~--faults ~--map
=|acesso-inspect|dados.dsk |@options
=|acesso-inspect|dados.dsk T|
=|acesso-inspect|- |@options
=|acesso-inspect|-- -|-traco.dsk
=|acesso-inspect|-- |@files
=|acesso-inspect|-- x |
-|acesso-inspect|--bucket=|
-|acesso-inspect|--bucket=2 d|dados.dsk
# acesso-edit: its options before and after the command, a file after
# --data, an encoding after --encoding, a command as the first operand and
# nothing for the operands that follow it, or after "--".
=|acesso-edit||add change find release
=|acesso-edit|-|@options
=|acesso-edit|--|@options
=|acesso-edit|--d|--data
=|acesso-edit|f|find
=|acesso-edit|--data x c|change
=|acesso-edit|--data x --|@options ~--data
=|acesso-edit|--data=x -h --|@options ~--data ~--help
=|acesso-edit|find 2021001 --|@options
=|acesso-edit|--encoding bytes add --|@options ~--encoding
=|acesso-edit|--data |@files
=|acesso-edit|--data d|dados.dsk
=|acesso-edit|--data=|@files
=|acesso-edit|--data=T|TORVA32.txt TORVA33.TXT
=|acesso-edit|find --data d|dados.dsk
=|acesso-edit|--encoding w|windows-1252
=|acesso-edit|--encoding=u|utf-8
=|acesso-edit|--version=|
=|acesso-edit|find |
=|acesso-edit|find 2|
=|acesso-edit|release 1 |
=|acesso-edit|change 1 1 |
=|acesso-edit|add |
=|acesso-edit|-- |add change find release
=|acesso-edit|-- f|find
=|acesso-edit|-- find -|
=|acesso-edit|x |
-|acesso-edit|--data=d|--data=dados.dsk
-|acesso-edit|--encoding=l|--encoding=latin1
-|acesso-edit|--version=|
=|acesso-edit|--data sub/turma[|sub/turma\[1\].dsk
=|acesso-edit|--data 'com\x20es|com\ espaco.dsk
=|acesso-edit|--data ~/n|\~/notas.dsk
# Candidates are names, never patterns: a '[', '*' or '?' in one, or in the
# word typed, matches itself alone, and a name with a line end is one.
=|acesso-direto|--data sub/turma[|sub/turma\[1\].dsk
=|acesso-direto|--data sub/turma|sub/turma1.dsk sub/turma\[1\].dsk
=|acesso-direto|--data sub/a|sub/a\* sub/abc sub/abd
=|acesso-direto|--data sub/a*|sub/a\*
=|acesso-direto|--data sub/q?|sub/q\?.dsk
=|acesso-direto|--data sub/q|sub/qX.dsk sub/q\?.dsk
=|acesso-direto|--queries sub/nova|$'sub/nova\nlinha.dsk' sub/nova
=|acesso-direto|--students=sub/turma[|sub/turma\[1\].dsk
=|acesso-direto|--data sub/x[|
=|acesso-direto|--data sub/*|
-|acesso-direto|--data=sub/turma[|--data=sub/turma\[1\].dsk
-|acesso-direto|--queries=sub/nova|$'--queries=sub/nova\nlinha.dsk' --queries=sub/nova
=|acesso-inspect|sub/turma[|sub/turma\[1\].dsk
=|acesso-inspect|sub/a*|sub/a\*
=|acesso-inspect|-- sub/nova|$'sub/nova\nlinha.dsk' sub/nova
# The word as typed, its quotes and backslashes taken away, and ~/ for the
# home directory, which the reply keeps as typed.
=|acesso-direto|--data 'com\x20es|com\ espaco.dsk
=|acesso-direto|--data "com\x20es|com\ espaco.dsk
=|acesso-direto|--data com\\\x20es|com\ espaco.dsk
=|acesso-direto|--data sub/turma\\[|sub/turma\[1\].dsk
=|acesso-direto|--data 'sub/turma['|sub/turma\[1\].dsk
=|acesso-direto|--data ~/n|\~/notas.dsk
=|acesso-inspect|~/|\~/notas.dsk
EOF_CASES

# Each set of glob options, for every case.
for glob_set in '' nullglob failglob 'nullglob failglob dotglob nocaseglob'; do
  read -r -a globs <<<"$glob_set"
  while IFS='|' read -r split program line expected; do
    [[ -z $split || $split == '#'* ]] && continue
    check "$split" "$program" "$line" "$expected"
  done <<<"$cases_table"
done

echo "$cases cases, $failures failed"
((failures == 0))
