#!/usr/bin/env bash
# Writes MIB MiB of Japanese text to OUT: the Japanese manual pages
# (Debian's manpages-ja, when installed) repeated to the size asked for, or
# the bundled sample when the pages cannot be had. Whole valid UTF-8 lines
# only, no NUL (the host refuses what the filters could not be given).
#   bench/ja_corpus.sh MIB OUT
set -euo pipefail
cd "$(dirname "$0")/.."
mib=$1
text=$2
work=$(dirname "$text")
seed=$work/seed.txt
: >"$seed"
if [ -d /usr/share/man/ja ]; then
  find /usr/share/man/ja -type f -name '*.gz' -print0 | sort -z |
    xargs -0 -r zcat -f -- >>"$seed" 2>/dev/null || true
fi
[ -s "$seed" ] || cp samples/sample.txt "$seed"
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
rm -f "$seed"
