#!/usr/bin/env bash
# The replacement dialog of filter 9 as a real window: Wine runs a Windows
# build's dialog_host.exe on a text with U+301C WAVE DASH (CP932 has no form
# for it) under Xvfb with openbox; this script takes a screenshot of the
# dialog, answers it from the keyboard as a user would and checks the
# filter's output and the replacement table the plug-in saved.
#   dialog_under_xvfb.sh BUILD_DIR OUT_DIR
# BUILD_DIR: a Windows build (build/windows-x64 or build/windows-x86) holding
# bin/Quornel.dll and bin/dialog_host.exe. OUT_DIR gets dialog.png, and
# failure.png when a check fails (the programs' messages go to stderr).
# Needs wine, xvfb, openbox, xdotool, x11-utils, imagemagick, a Japanese font
# (fonts-ipafont-gothic) and the ja_JP.UTF-8 locale: Wine draws Japanese text
# only under a Japanese locale, which also makes its ANSI code page 932.
# A WINEPREFIX set by the caller is used as it is (one made before saves the
# prefix's set-up time); otherwise a new one is made and removed.
set -euo pipefail
unset DISPLAY

build=${1:?usage: dialog_under_xvfb.sh BUILD_DIR OUT_DIR}
out=${2:?usage: dialog_under_xvfb.sh BUILD_DIR OUT_DIR}
caption='ShiftJIS置換文字指定'

fail() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$out/failure.png" 2>/dev/null
  for log in host.err xvfb.err openbox.err wineboot.err; do
    [ -s "$work/$log" ] && { echo "--- $log" >&2; tail -n 20 "$work/$log" >&2; }
  done
  exit 1
}

for tool in wine wineboot wineserver Xvfb openbox xdotool xwininfo xprop import fc-list; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
locale -a | grep -qix 'ja_JP.utf-\?8' || { echo "FAIL: the ja_JP.UTF-8 locale is not generated" >&2; exit 1; }
[ -n "$(fc-list :lang=ja family)" ] || { echo "FAIL: no Japanese font is installed" >&2; exit 1; }
exe=$(realpath "$build/bin/dialog_host.exe")
[ -f "$(dirname "$exe")/Quornel.dll" ] || { echo "FAIL: no Quornel.dll beside $exe" >&2; exit 1; }
mkdir -p "$out"
out=$(realpath "$out")

work=$(mktemp -d)
pids=()
cleanup() {
  if [ -d "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$work/prefix}
# No offer to download Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES='mscoree,mshtml='

# An X server of our own on a free display, with a window manager so that
# the dialog has a caption bar and gets the keyboard focus.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
openbox --sm-disable >/dev/null 2>"$work/openbox.err" &
pids+=("$!")
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 100); do wm_ready && break; sleep 0.1; done
wm_ready || fail "openbox did not start"

# A new prefix shows a set-up window of its own for a while: done first.
timeout 300 wineboot -i >/dev/null 2>"$work/wineboot.err" || fail "wineboot failed"
timeout 120 wineserver -w || fail "the prefix's set-up did not end"

mkdir "$work/run"
printf 'A\xe3\x80\x9cB\n' >"$work/run/in.txt"
(
  cd "$work/run"
  status=0
  wine "$exe" in.txt out.txt >"$work/host.out" 2>"$work/host.err" || status=$?
  echo "$status" >"$work/host.rc"
) &
pids+=("$!")

host_running() { [ ! -e "$work/host.rc" ]; }

dialog=
for _ in $(seq 600); do
  dialog=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n 1) || true
  [ -n "$dialog" ] && break
  host_running || fail "dialog_host.exe ended (status $(cat "$work/host.rc")) before the dialog showed"
  sleep 0.1
done
[ -n "$dialog" ] || fail "no window named $caption within 60 s"

# The window that Wine maps is the dialog's client area (openbox draws the frame).
size=$(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "222x169" ] || fail "the dialog's client area is $size, not the form's 222x169"

xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || xdotool windowfocus --sync "$dialog"
sleep 1  # painted
import -window root "$out/dialog.png" || fail "no screenshot"

# OK becomes the default button only once the user types or picks a kind:
# Enter now must leave the dialog open.
xdotool key Return
sleep 1
if ! { host_running && xwininfo -id "$dialog" >/dev/null 2>&1; }; then
  fail "Enter closed the dialog before OK was the default button"
fi

# The edit holds what the round trip proposes (U+FF5E on Windows; nothing
# under Wine, whose CP932 has no best fit for U+301C): select it, take it
# away, type a replacement, and Enter presses OK (the default button now).
xdotool key End shift+Home BackSpace
xdotool type --delay 50 '~'
sleep 0.5
xdotool key Return
for _ in $(seq 300); do host_running || break; sleep 0.1; done
host_running && fail "the dialog did not close on Enter after typing"
[ "$(cat "$work/host.rc")" = 0 ] || fail "dialog_host.exe ended with status $(cat "$work/host.rc")"
[ -s "$work/host.err" ] && { echo "dialog_host.exe said:"; cat "$work/host.err"; }

printf 'A~B\n' >"$work/expected.txt"
cmp -s "$work/expected.txt" "$work/run/out.txt" ||
  fail "the filter returned '$(cat "$work/run/out.txt" 2>/dev/null)', not 'A~B'"
# The table: UTF-16LE with a byte order mark, one line per answer: the unit,
# then its replacement.
printf '\xff\xfe\x1c\x30\x7e\x00\x0d\x00\x0a\x00' >"$work/expected.tbl"
[ -f "$work/run/Quornel_SJIS.tbl" ] || fail "no Quornel_SJIS.tbl was saved in the host's working folder"
cmp -s "$work/expected.tbl" "$work/run/Quornel_SJIS.tbl" ||
  fail "Quornel_SJIS.tbl holds $(od -An -tx1 "$work/run/Quornel_SJIS.tbl"), not the entry U+301C -> '~'"
echo "PASS: the dialog for U+301C took '~' (screenshot: $out/dialog.png)"
