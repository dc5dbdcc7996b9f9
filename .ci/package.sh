#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI: builds the Debian package exactly as the README says (in build, with
# the build's own defaults, hardening included), checks it with lintian at
# every level (no error, no warning, no hardening tag), installs it with
# dpkg, runs what it installed (the programs, the man pages, the completion,
# the sample run from the installed examples), checks its documentation,
# then purges it and checks that nothing of it is left. Needs root, as
# dpkg -i does.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "package: install"
need_packages cmake make g++ libcli11-dev dpkg-dev lintian man-db groff-base \
  bash-completion gettext locales libc-l10n
need_locale pt_BR.UTF-8

package=acesso-direto
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
  echo "$package is installed already (an earlier run?): purging it first"
  dpkg --purge "$package"
fi

stage "package: build (the README command)"
build=build
rm -f "$build"/*.deb
cmake -S . -B "$build" && cmake --build "$build" -j 4 && (cd "$build" && cpack -G DEB)
version=$(dpkg-parsechangelog -l "$build/packaging/changelog.Debian" -S Version)
deb=$build/${package}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $deb"; ls "$build"/*.deb; exit 1; }
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

stage "package: lintian"
# Every tag, down to the pedantic and the experimental ones, is shown, the
# overridden ones too (O:); an error (E:), a warning (W:) or a hardening
# tag at any level fails the stage. (lintian's own --fail-on warning would
# count the overridden warning too.)
lintian --fail-on error --display-level '>=pedantic' --display-experimental \
  --show-overrides --color never "$deb" 2>&1 | tee "$build/lintian.log"
if grep -E '^[EW]: |^[A-Z]: [^ ]+: hardening-' "$build/lintian.log"; then
  echo "lintian: an error, a warning or a hardening tag (above)"
  exit 1
fi

stage "package: install with dpkg"
# Images made small for containers tell dpkg to leave out /usr/share/man and
# /usr/share/doc (path-exclude in /etc/dpkg/dpkg.cfg.d/), some the locale
# files too; the package's man pages, documentation and catalogs are asked
# back, and said so.
excludes=$(grep -hs '^path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* || true)
includes=()
if [ -n "$excludes" ]; then
  printf 'dpkg here excludes:\n%s\nthe package is installed with its man pages and documentation included\n' "$excludes"
  includes=(--path-include='/usr/share/man/*' --path-include="/usr/share/doc/$package/*"
            --path-include="/usr/share/locale/*/LC_MESSAGES/$package.mo")
fi
dpkg "${includes[@]}" -i "$deb"
dpkg -L "$package"

# Every file of the package is on the system.
listed=$(dpkg -L "$package")
files=()
while IFS= read -r path; do
  [ -d "$path" ] || files+=("$path")
done <<<"$listed"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; /\/$/d' | sort)
[ "$(printf '%s\n' "${files[@]}" | sort)" = "$contents" ]
for path in "${files[@]}"; do [ -f "$path" ]; done
check_doc_dir "/usr/share/doc/$package"
gzip -dc "/usr/share/doc/$package/changelog.gz" | cmp - NEWS.md

stage "package: the installed programs"
# --version names the package's upstream version.
for program in acesso-direto acesso-inspect acesso-edit; do
  text=$("/usr/bin/$program" --version)
  printf '%s\n' "$text"
  [ "${text%%$'\n'*}" = "$program ${version%-*}" ]
done
[ "$(man -w acesso-direto)" = /usr/share/man/man1/acesso-direto.1.gz ]
[ "$(man -w acesso-inspect)" = /usr/share/man/man1/acesso-inspect.1.gz ]
[ "$(man -w acesso-edit)" = /usr/share/man/man1/acesso-edit.1.gz ]
[ "$(man -w 5 acesso-direto)" = /usr/share/man/man5/acesso-direto.5.gz ]
for page in acesso-direto acesso-inspect acesso-edit '5 acesso-direto'; do
  for language in C.UTF-8 pt_BR.UTF-8; do
    # shellcheck disable=SC2086 # "5 acesso-direto" is two words for man
    warnings=$(LC_ALL=$language MANWIDTH=80 man --warnings $page 2>&1 >/dev/null)
    [ -z "$warnings" ] || { printf 'man %s (%s):\n%s\n' "$page" "$language" "$warnings"; exit 1; }
  done
done
# Under pt_BR: the Portuguese pages, and the programs' messages from the
# package's catalog.
[ "$(LC_ALL=pt_BR.UTF-8 man -w acesso-direto)" = /usr/share/man/pt_BR/man1/acesso-direto.1.gz ]
[ "$(LC_ALL=pt_BR.UTF-8 man -w 5 acesso-direto)" = /usr/share/man/pt_BR/man5/acesso-direto.5.gz ]
[ -f /usr/share/locale/pt_BR/LC_MESSAGES/acesso-direto.mo ]
for program in acesso-direto acesso-inspect; do
  help=$(LC_ALL=pt_BR.UTF-8 "/usr/bin/$program" --help)
  printf '%s\n' "${help%%$'\n'*}"
  [[ ${help%%$'\n'*} == "Uso: $program [OPÇÃO]..."* ]]
done
# bash-completion finds the completion by the program's name (its loader
# returns 124, "try again", once it has loaded one).
for program in acesso-direto acesso-inspect acesso-edit; do
  loaded=$(bash -c 'source /usr/share/bash-completion/bash_completion
                    _completion_loader "$1"; complete -p "$1"' _ "$program")
  echo "$loaded"
  [ "$loaded" = "complete -F _${program//-/_} $program" ]
done

stage "package: the sample run from the installed examples"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
mkdir "$run/work"
cp "/usr/share/doc/$package/examples/"* "$run/"
status=0
(cd "$run/work" && acesso-direto --no-pause </dev/null >"$run/out" 2>"$run/err") ||
  status=$?
cat "$run/err"
[ "$status" -eq 0 ]
cmp "$run/out" tests/golden/sample.out
cmp "$run/err" tests/golden/sample.err
(cd "$run/work" && acesso-inspect >"$run/inspect")
cmp "$run/inspect" tests/golden/sample.inspect.txt
echo "the sample run gives tests/golden/sample.out and sample.err; acesso-inspect, sample.inspect.txt"

stage "package: purge"
dpkg --purge "$package"
if dpkg -L "$package" >/dev/null 2>&1; then
  echo "dpkg still lists files of $package"
  exit 1
fi
left=0
while IFS= read -r path; do
  # Directories that other packages share (/usr/bin) stay; the package's
  # own (/usr/share/doc/acesso-direto) and every file go.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == *"$package"* ]]; }; then
    echo "left after the purge: $path"
    left=1
  fi
done <<<"$listed"
[ "$left" -eq 0 ]
echo "nothing of $package is left"
