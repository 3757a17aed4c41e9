#!/usr/bin/env bash
# Builds the test programs of a Windows preset (windows-x64 or windows-x86)
# with Debian's mingw-w64 and runs them under Wine, in a Wine prefix made
# anew for the run:
#   tools/windows_tests.sh windows-x64
#   tools/windows_tests.sh windows-x86
# Prints CTest's totals, then the skipped tests with their reasons.
#
# Needs (Debian): cmake ninja-build g++-mingw-w64-x86-64-posix
# g++-mingw-w64-i686-posix googletest wine wine64 wine32:i386 (multiarch i386)
# and locales (the ja_JP source the locale below is made from).
#
# The test programs expect a Japanese Windows (ANSI code page 932). Wine takes
# the system's locale from the Unix locale, so the script makes ja_JP.UTF-8
# with localedef into the scratch directory and points LOCPATH at it (no root
# needed). Windows are made with Wine's null graphics driver, so no X server
# is needed either.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-}
case "$preset" in
  windows-x64) wine=/usr/lib/wine/wine64 ;;
  windows-x86) wine=$(command -v wine || true) ;;
  *) echo "usage: $0 windows-x64|windows-x86" >&2; exit 2 ;;
esac
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
  echo "Wine is missing for $preset (wine64 for windows-x64, wine with wine32:i386 for windows-x86)" >&2
  exit 1
fi

started=$SECONDS
step() { echo "== $* (after $((SECONDS - started)) s)"; }

# The machine's shared build lock, where there is one to share.
locked=()
command -v flock >/dev/null && locked=(flock /tmp/quornel-build.lock nice -n 10)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quornel-wine-$preset.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at prefix creation
export LOCPATH=$scratch/locales
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

step "locale ja_JP.UTF-8"
mkdir -p "$LOCPATH"
localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8"

step "Wine prefix $WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
# Windows 10, as users run; windows without a display (the null driver); a
# program that faults ends with winedbg's report instead of a dialog no one
# closes.
"$wine" winecfg -v win10 >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
# One server for the whole run, with Wine's own services started now, away
# from CTest's pipes: a service started by a test program would hold its
# output pipe open, and CTest would wait for it until the timeout.
wineserver -p
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

step "configure and build $preset"
cmake --preset "$preset" >/dev/null
"${locked[@]}" cmake --build --preset "$preset"

step "tests under Wine"
log=$scratch/ctest.log
status=0
# A Wine process now and then hangs at its start or end whatever it runs (a
# single test seen once in a dozen runs, not again in eight runs of it alone):
# a test that times out or fails gets a second run, and CTest's log shows
# every retry ("Test #N ... Timeout" before its pass).
LC_ALL=ja_JP.UTF-8 "${locked[@]}" ctest --preset "$preset" --repeat until-pass:2 \
  --output-junit "$scratch/results.xml" | tee "$log" || status=$?
retried=$(grep -cE '\*\*\*(Timeout|Failed)' "$log" || true)
echo "tests run a second time after a failure or timeout under Wine: $retried"

# The skipped tests and why, from GoogleTest's "[  SKIPPED ]" lines that
# CTest kept in the report.
python3 - "$scratch/results.xml" <<'PY'
import collections, re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
reasons = collections.OrderedDict()
for case in root.iter("testcase"):
    if case.find("skipped") is None:
        continue
    out = (case.findtext("system-out") or "")
    lines = [l.strip() for l in out.splitlines()]
    why = ""
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") or line == "Skipped":
            why = lines[i + 1] if i + 1 < len(lines) else ""
            break
    reasons.setdefault(why or "(no reason given)", []).append(case.get("name"))
total = sum(len(v) for v in reasons.values())
print(f"skipped: {total}")
for why, names in reasons.items():
    print(f"  {len(names):4d}  {why}")
    for name in names[:3]:
        print(f"          {name}")
    if len(names) > 3:
        print(f"          ... {len(names) - 3} more")
PY
step "done"
exit $status
