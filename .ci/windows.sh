#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, Windows stage: cross-builds the program and the tests with MinGW-w64
# and runs every test under Wine, headless, in a Wine prefix of the build's.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "windows: install MinGW-w64, Wine and the GoogleTest sources"
need_packages cmake make g++-mingw-w64-x86-64 wine wine64 googletest libcli11-dev

# No display, no debug chatter, no offer to install Mono or Gecko, and
# nothing read from the terminal.
export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Wine with the address space's layout unrandomised, where the system
# allows it: else a randomised heap now and then takes the address of a
# process's shared user data, and Wine fails to start that process
# (cmake/mingw-w64-x86_64.cmake).
wine=(wine)
if setarch "$(uname -m)" -R true 2> /dev/null; then
  wine=(setarch "$(uname -m)" -R wine)
else
  echo "setarch -R is refused here: Wine runs with a randomised layout"
fi

stage "windows: cross build"
cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j 4

stage "windows: Wine prefix"
# One server for the whole stage, started before anything else in the
# prefix: then Wine's own services start here, with their output in a log,
# and no test leaves them holding its output pipe. The server is this
# prefix's own, and it is stopped however the stage ends.
mkdir -p "$WINEPREFIX"
wineserver --wait
wineserver --persistent
trap 'wineserver --kill || true' EXIT
"${wine[@]}" wineboot --init > build-windows/wineboot.log 2>&1 < /dev/null

stage "windows: tests under Wine"
# A process that Wine itself fails to start is started once more, and the
# test's log says so (tests/wine_start.sh, tests/program_runner_windows.cc);
# each such line is shown here with its test, also for tests that passed.
ctest --test-dir build-windows --output-on-failure -j 4 < /dev/null
awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
     /Wine did not start/ { print test ": " $0; n++ }
     END { print "processes that Wine failed to start, started once more: " n + 0 }' \
  build-windows/Testing/Temporary/LastTest.log

stage "windows: the zip"
# cpack -G ZIP makes the zip; unpacked into a fresh folder, its programs
# give the sample run and the inspection of the Linux build.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
name=acesso-direto-$version-win64
rm -f "build-windows/$name.zip"
(cd build-windows && cpack -G ZIP)
zip=$PWD/build-windows/$name.zip
listed=$(cmake -E tar tf "$zip" | sed '/\/$/d' | sort)
expected=$(printf '%s\n' LICENSE.txt README.txt acesso-direto.exe \
  acesso-edit.exe acesso-inspect.exe sample/TORVA32.txt sample/TORVA33.TXT | sed "s|^|$name/|")
if [ "$listed" != "$expected" ]; then
  printf 'the zip holds:\n%s\nexpected:\n%s\n' "$listed" "$expected"
  exit 1
fi
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; wineserver --kill || true' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
# Linked statically: the programs import Windows' own DLLs only.
for program in acesso-direto acesso-inspect acesso-edit; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/$name/$program.exe" |
    sed -n 's/^\tDLL Name: //p' | sort -u | tr '\n' ' ')
  echo "$program.exe imports: $dlls"
  for dll in $dlls; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ws2_32.dll) ;;
      *) echo "$program.exe needs $dll, which is not in the zip"; exit 1 ;;
    esac
  done
done
cmp "$unpacked/$name/LICENSE.txt" <(sed 's/$/\r/' LICENSE)
# The sample run as README.txt gives it, from a new folder inside sample\,
# started as the tests are, so that Wine's own failure to start it is
# started once more and said so.
root=$PWD
wine_start=("$root/tests/wine_start.sh" "${wine[@]}")
mkdir "$unpacked/$name/sample/work"
status=0
(cd "$unpacked/$name/sample/work" &&
  bash "${wine_start[@]}" ../../acesso-direto.exe < /dev/null > ../out 2> ../err) ||
  status=$?
cat "$unpacked/$name/sample/err"
[ "$status" -eq 0 ]
# Windows ends each console line in CR LF; the text is Linux's otherwise.
sed 's/\r$//' "$unpacked/$name/sample/out" | cmp - tests/golden/sample.out
(cd "$unpacked/$name/sample/work" &&
  bash "${wine_start[@]}" ../../acesso-inspect.exe < /dev/null > ../inspect)
sed 's/\r$//' "$unpacked/$name/sample/inspect" | cmp - tests/golden/sample.inspect.txt
# The Linux build, where there is one, writes the same data file from the
# same samples, and its acesso-inspect prints what Windows' printed.
if [ -x build/acesso-direto ] && [ -x build/acesso-inspect ]; then
  linux=$unpacked/linux
  mkdir -p "$linux/work"
  cp sample/TORVA32.txt sample/TORVA33.TXT "$linux/"
  (cd "$linux/work" && "$root/build/acesso-direto" --no-pause < /dev/null > /dev/null 2>&1 &&
    "$root/build/acesso-inspect" > ../inspect)
  cmp "$linux/AcessoDireto.dsk" "$unpacked/$name/sample/AcessoDireto.dsk"
  sed 's/\r$//' "$unpacked/$name/sample/inspect" | cmp - "$linux/inspect"
  echo "the Linux build writes the same data file, and its acesso-inspect prints the same"
fi
echo "$name.zip: the sample run gives tests/golden/sample.out; acesso-inspect, sample.inspect.txt"
