#!/usr/bin/env bash
# Times whole runs of `quornel run` against the tools people use for the same
# job, on one large Japanese UTF-8 file, with hyperfine, and prints the ratios:
#   NFC:                quornel run nfc        vs  uconv -x any-nfc, Python's unicodedata.normalize
#   Shift_JIS output:   quornel run sjis-auto --output-encoding ansi  vs  iconv -t CP932, nkf -s
#   a filter about a copy: quornel run cp932-reverse  vs  cat
#
#   bench/host_vs_peers.sh [MiB]      (100 by default)
#
# The text is the Japanese manual pages (Debian's manpages-ja, installed when
# missing) repeated to the size asked for, or the bundled sample when the
# pages cannot be had. Each command runs after a warm-up, best of five.
set -euo pipefail
cd "$(dirname "$0")/.."

mib=${1:-100}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v uconv >/dev/null || need+=(icu-devtools)
command -v nkf >/dev/null || need+=(nkf)
command -v iconv >/dev/null || need+=(libc-bin)
dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'install ok installed' ||
  need+=(manpages-ja)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" || true
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target quornel Quornel >/dev/null
quornel=$PWD/build/bench/host/quornel

work=build/bench/peers
mkdir -p "$work"
text=$work/ja-${mib}MiB.txt
if [ ! -s "$text" ]; then
  seed=$work/seed.txt
  : >"$seed"
  if [ -d /usr/share/man/ja ]; then
    find /usr/share/man/ja -type f -name '*.gz' -print0 | sort -z |
      xargs -0 -r zcat -f -- >>"$seed" 2>/dev/null || true
  fi
  [ -s "$seed" ] || cp samples/sample.txt "$seed"
  # Whole valid UTF-8 lines only, no NUL (the host refuses what the filters
  # could not be given).
  python3 - "$seed" "$text" "$mib" <<'EOF'
import sys
seed, out, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = []
for raw in open(seed, 'rb').read().split(b'\n'):
    try:
        raw.decode('utf-8')
    except UnicodeDecodeError:
        continue
    if b'\0' not in raw:
        lines.append(raw + b'\n')
block = b''.join(lines)
want = mib << 20
with open(out, 'wb') as f:
    written = 0
    while written < want:
        piece = block[:want - written]
        piece = piece[:piece.rfind(b'\n') + 1] or piece
        f.write(piece)
        written += len(piece)
EOF
fi
bytes=$(stat -c %s "$text")
kana=$(python3 -c "import sys; t=open(sys.argv[1],encoding='utf-8').read(); print(f'{sum(1 for c in t if ord(c) > 0x7F) / len(t):.0%}')" "$text")
echo "Text: $text, $bytes bytes, $kana of its characters outside ASCII"

py_nfc='import sys, unicodedata; sys.stdout.write(unicodedata.normalize("NFC", sys.stdin.read()))'
json=$work/results.json
hyperfine --warmup 1 --runs 5 --style basic --export-json "$json" \
  -n "quornel nfc" "$quornel run nfc < $text" \
  -n "uconv nfc" "uconv -f utf-8 -t utf-8 -x any-nfc < $text" \
  -n "python nfc" "python3 -c '$py_nfc' < $text" \
  -n "quornel sjis" "$quornel run sjis-auto --output-encoding ansi < $text" \
  -n "iconv sjis" "iconv -c -f UTF-8 -t CP932 < $text" \
  -n "nkf sjis" "nkf -W -s < $text" \
  -n "quornel copy" "$quornel run cp932-reverse < $text" \
  -n "cat" "cat < $text" >/dev/null

python3 - "$json" <<'EOF'
import json, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
rows = [
    ('NFC', 'quornel nfc', 'uconv nfc', 10.0),
    ('NFC', 'quornel nfc', 'python nfc', 4.0),
    ('Shift_JIS output', 'quornel sjis', 'iconv sjis', 1.5),
    ('Shift_JIS output', 'quornel sjis', 'nkf sjis', None),
    ('cp932-reverse (a copy)', 'quornel copy', 'cat', 0.25),
]
print(f"{'job':24} {'quornel':>9} {'peer':>12} {'peer time':>10} {'speed-up':>9}  target")
for job, ours, peer, target in rows:
    a, b = runs[ours], runs[peer]
    ratio = b / a
    if target is None:
        goal = '-'
    elif target < 1:
        goal = f'within {1 / target:.0f}x of {peer}: ' + ('met' if ratio >= target else 'MISSED')
    else:
        goal = f'>= {target:.1f}x: ' + ('met' if ratio >= target else 'MISSED')
    print(f"{job:24} {a:8.3f}s {peer.split()[0]:>12} {b:9.3f}s {ratio:8.2f}x  {goal}")
EOF
