#!/usr/bin/env bash
# Runs the differential program of the Linux build and of a Windows build
# (under Wine) on the same inputs and compares their results. Builds nothing:
#   cmake --workflow --preset default          (or cmake --build --preset default)
#   cmake --preset windows-x64 && cmake --build --preset windows-x64
#
#   tools/differential/run.sh windows-x64|windows-x86 [work directory]
#
# Both run in a Japanese locale (ANSI code page 932), each in a scratch Wine
# prefix of its own. The summary names the inputs, the entry points, how many
# results were compared and every difference grouped by its cause, from the
# reviewed allow-list known_differences.txt. Exit status 1 when a difference
# is not on that list, 2 when a run could not be made.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-}
case "$build" in
  windows-x64) wine=/usr/lib/wine/wine64 ;;
  windows-x86) wine=wine ;;
  *) echo "usage: $0 windows-x64|windows-x86 [work directory]" >&2; exit 2 ;;
esac
linux_program=$top/build/default/host/differential
windows_program=$top/build/$build/bin/differential.exe
for program in "$linux_program" "$windows_program"; do
  if [ ! -x "$program" ] && [ ! -f "$program" ]; then
    echo "$0: $program is missing; build the default and $build presets first" >&2
    exit 2
  fi
done

work=${2:-}
keep=yes
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/quornel-differential.XXXXXX")
  keep=no
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
cp "$top/samples/sample.txt" "$work/sample.txt"

export WINEPREFIX=$work/wineprefix-$build WINEDEBUG=-all
cleanup() {
  # The prefix's own server only; it would linger for a few seconds otherwise.
  if [ -d "$WINEPREFIX" ]; then WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  if [ "$keep" = no ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# A Japanese locale for both: the Linux platform layer reads its name, Wine
# takes its ANSI code page and locale from the C library's locale, which may
# have to be compiled first (into the work directory, not the system).
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  mkdir -p "$work/locale"
  localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1 || {
    echo "$0: cannot compile the ja_JP.UTF-8 locale (the locales package has its sources)" >&2
    exit 2
  }
  export LOCPATH=$work/locale
fi

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

cd "$work"
t0=$(seconds)
"$linux_program" sample.txt linux.txt 2> linux.log || { cat linux.log >&2; exit 2; }
t1=$(seconds)
"$wine" wineboot --init >/dev/null 2>&1 || true
t2=$(seconds)
"$wine" "$windows_program" sample.txt windows.txt 2> windows.log || { cat windows.log >&2; exit 2; }
t3=$(seconds)

status=0
python3 "$here/compare.py" linux.txt windows.txt "$here/known_differences.txt" --build "$build" \
  --report "$work/differences.txt" || status=$?
t4=$(seconds)
echo "run times: Linux $(elapsed "$t0" "$t1") s; Wine prefix $(elapsed "$t1" "$t2") s;" \
     "$build under Wine $(elapsed "$t2" "$t3") s; comparison $(elapsed "$t3" "$t4") s"
sed 's/^/  linux:   /' linux.log
sed 's/^/  windows: /' windows.log
if [ "$keep" = no ]; then echo "(work directory removed; name one to keep the results)"; fi
exit "$status"
