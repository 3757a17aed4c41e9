#!/usr/bin/env bash
# The Windows builds, checked under Wine: for each of windows-x64 and
# windows-x86, build Quornel.dll and what drives it, check the DLL statically,
# then run under Wine (a fresh scratch prefix per build, WINEDEBUG=-all):
# the calling-convention host (32-bit), the test programs (their own scratch
# prefix, tools/windows_tests.sh), the differential run against the Linux
# build (tools/differential/run.sh), the dialog (a screenshot and a
# scripted answer, under its own Xvfb), the help file at its context, and a
# program built against the installed development kit, and quornel.exe (the
# command line and the language server, windows-x64) through its own checks
# and the command line's test suites; and make the zip. Needs an X display for the windows programs
# make (run it under xvfb-run); ./quickstart windows does all of it.
#   tools/windows/ci.sh [windows-x64|windows-x86]...
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(windows-x64 windows-x86)
export WINEDEBUG=-all

section() { printf '\n=== %s\n' "$*"; }

for preset in "${presets[@]}"; do
  case $preset in
    windows-x64) triplet=x86_64-w64-mingw32 machine=x86-64 wine=/usr/lib/wine/wine64 toolchain=mingw-w64-x86_64 ;;
    windows-x86) triplet=i686-w64-mingw32 machine=i386 wine=wine toolchain=mingw-w64-i686 ;;
    *) echo "unknown preset $preset" >&2; exit 2 ;;
  esac
  build=$source/build/$preset
  section "$preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ls -l "$build/bin/Quornel.dll"

  section "$preset: static check of Quornel.dll"
  python3 tools/windows/check_dll.py "$triplet-objdump" "$build/bin/Quornel.dll" "$machine"

  export WINEPREFIX=$build/wineprefix
  section "$preset: a fresh Wine prefix ($WINEPREFIX)"
  rm -rf "$WINEPREFIX"
  start=$(date +%s)
  "$wine" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  echo "ready in $(($(date +%s) - start)) s"

  if [ "$preset" = windows-x86 ]; then
    section "$preset: calling conventions, measured by a 32-bit host"
    (cd "$build/bin" && "$wine" stack_check_host.exe)
  fi

  section "$preset: the dialog of filter 9, answered from the keyboard (screenshot: $build/dialog/dialog.png)"
  tests/windows/dialog_under_xvfb.sh "$build" "$build/dialog"

  section "$preset: the help file"
  python3 tests/chm/check_chm.py "$(command -v extract_chmLib)" "$build/chm/Quornel.chm" resources/help
  # The viewer opens context 305 at the Japanese topic (its trace names the page).
  (cd "$build/bin" && WINEDEBUG=+htmlhelp LC_ALL=ja_JP.UTF-8 "$wine" help_context.exe \
     "$(winepath -w "$build/chm/Quornel.chm")" 305 2>"$build/help_context.log")
  grep -o 'Quornel.chm::/305.ja.html' "$build/help_context.log" | head -1

  section "$preset: the package"
  (cd "$build" && cpack >/dev/null && unzip -l Quornel-*.zip)

  section "$preset: the test programs under Wine"
  tools/windows_tests.sh "$preset"

  section "$preset: the differential run against the Linux build"
  if [ ! -x build/default/host/differential ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target differential Quornel
  fi
  tools/differential/run.sh "$preset"

  section "$preset: a program built against the installed development kit"
  tests/windows/package_consumer.sh "$source" "$build" "$source/cmake/toolchains/$toolchain.cmake" \
    "$build/consumer" "$wine"

  if [ -x "$build/bin/quornel.exe" ]; then
    # Windows' locale is Japanese (ANSI code page 932) for quornel.exe.
    export LOCPATH=$build/locales
    [ -d "$LOCPATH/ja_JP.UTF-8" ] || { mkdir -p "$LOCPATH"; localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8"; }
    # One Wine server for the many short runs below (each start would
    # otherwise start one), in place of the one before, with Wine's own
    # services started now: one started by a check would hold the check's
    # output pipe open, and the check would wait for it to its time limit.
    wineserver -k || true
    wineserver -w
    wineserver -p
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    section "$preset: quornel.exe, the command line and the language server, under Wine"
    rm -rf "$build/cli_under_wine"
    python3 tests/windows/cli_under_wine.py --scratch "$build/cli_under_wine" --locale ja_JP.UTF-8 \
      --lacking-code-pages 51932,50220,54936,52936 -- "$wine" "$build/bin/quornel.exe"

    section "$preset: the command line's test suites against quornel.exe under Wine"
    if [ ! -x build/default/tests/cli_tests ]; then
      cmake --preset default >/dev/null
      cmake --build --preset default --target cli_tests quornel Quornel
    fi
    tests/windows/cli_suites_under_wine.sh build/default/tests/cli_tests "$build/bin/quornel.exe" "$wine"
  fi
  wineserver -k || true
done
