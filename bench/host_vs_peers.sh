#!/usr/bin/env bash
# Times whole runs of `quornel run` against the tools people use for the same
# job, on one large Japanese UTF-8 file, with hyperfine, and prints the ratios:
#   NFC:                quornel run nfc        vs  uconv -x any-nfc, Python's unicodedata.normalize
#   Shift_JIS output:   quornel run sjis-auto --output-encoding ansi  vs  iconv -t CP932, nkf -s
#   a filter about a copy: quornel run cp932-reverse  vs  cat
#   check (default rules): on 20 KB and on the text  vs  rg --count-matches
#   guess over a tree of the pages  vs  cat of the same files
# the other ways through run (the long way, Shift_JIS in and UTF-8 out,
# filter 9, UTF-16LE and Shift_JIS each into itself),
# then quornel on inputs that once took it quadratic time and unbounded
# memory, against the same job on the ordinary text (time per MiB, peak
# memory): the text as one line with no line feed, a line of Hangul, and
# UTF-16 dense with characters outside the BMP.
#
#   bench/host_vs_peers.sh [--before REV | --no-before] [MiB]      (100 by default)
#
# Beside each quornel time, the same job by quornel as it was at REV (by
# default 32c9d5f, the last commit before text no filter changes passed
# through as bytes), built from `git archive` under build/bench/before-REV
# and timed in the same hyperfine run.
#
# The text is the Japanese manual pages (Debian's manpages-ja, installed when
# missing) repeated to the size asked for, or the bundled sample when the
# pages cannot be had. Each command runs after a warm-up, best of five.
set -euo pipefail
cd "$(dirname "$0")/.."

mib=100
before=32c9d5f
while [ $# -gt 0 ]; do
  case $1 in
    --before) before=$2; shift 2 ;;
    --no-before) before=""; shift ;;
    [0-9]*) mib=$1; shift ;;
    *) echo "usage: $0 [--before REV | --no-before] [MiB]" >&2; exit 2 ;;
  esac
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v uconv >/dev/null || need+=(icu-devtools)
command -v nkf >/dev/null || need+=(nkf)
command -v rg >/dev/null || need+=(ripgrep)
command -v iconv >/dev/null || need+=(libc-bin)
dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'install ok installed' ||
  need+=(manpages-ja)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" || true
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target quornel Quornel >/dev/null
quornel=$PWD/build/bench/host/quornel
old=""
if [ -n "$before" ]; then
  rev=$(git rev-parse --short "$before")
  src=$PWD/build/bench/before-$rev
  if [ ! -x "$src/build/bench/host/quornel" ]; then
    echo "Building quornel as it was at $rev (once, under $src)"
    rm -rf "$src"
    mkdir -p "$src"
    git archive "$rev" | tar -x -C "$src"
    (cd "$src" && cmake --preset bench >/dev/null && nice -n 10 cmake --build --preset bench --target quornel Quornel >/dev/null)
  fi
  old=$src/build/bench/host/quornel
fi

work=build/bench/peers
mkdir -p "$work"
text=$work/ja-${mib}MiB.txt
[ -s "$text" ] || bench/ja_corpus.sh "$mib" "$text"
bytes=$(stat -c %s "$text")
kana=$(python3 -c "import sys; t=open(sys.argv[1],encoding='utf-8').read(); print(f'{sum(1 for c in t if ord(c) > 0x7F) / len(t):.0%}')" "$text")
echo "Text: $text, $bytes bytes, $kana of its characters outside ASCII"
# What a reader needs to repeat the run: the peers' versions and the vector
# level the loops took.
echo "quornel $("$quornel" --version 2>/dev/null | head -1 | awk '{print $NF}') at $(git rev-parse --short HEAD)${old:+ (before: $rev)}, $(uconv --version 2>/dev/null | head -1)," \
  "$(python3 --version 2>&1), iconv $(iconv --version 2>/dev/null | head -1 | awk '{print $NF}')," \
  "$(nkf --version 2>/dev/null | head -1), $(cat --version | head -1)," \
  "$(hyperfine --version 2>/dev/null | head -1)"
echo "Processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), vector level" \
  "$(grep -m1 -o -w -E 'avx512_?vbmi2' /proc/cpuinfo || grep -m1 -o -w 'avx2' /proc/cpuinfo || echo sse2)," \
  "$(nproc) cores"

py_nfc='import sys, unicodedata; sys.stdout.write(unicodedata.normalize("NFC", sys.stdin.read()))'
# The same pages in NFD: text that NFC has work to do on.
nfd=$work/ja-${mib}MiB-nfd.txt
[ -s "$nfd" ] || python3 -c 'import sys, unicodedata; sys.stdout.write(unicodedata.normalize("NFD", sys.stdin.read()))' \
  < "$text" > "$nfd"
json=$work/results.json
# The jobs again by the quornel of before, in the same run.
olds=()
if [ -n "$old" ]; then
  olds=(-n "before nfc" "$old run --no-progress nfc $text"
        -n "before nfc nfd" "$old run --no-progress nfc $nfd"
        -n "before sjis" "$old run --no-progress sjis-auto --output-encoding ansi $text"
        -n "before copy" "$old run --no-progress cp932-reverse $text")
fi
# Each quornel job reads the file by name, as a user runs it, so that a
# regular file is read in full blocks.
hyperfine --warmup 1 --runs 5 --style basic --export-json "$json" "${olds[@]}" \
  -n "quornel nfc" "$quornel run --no-progress nfc $text" \
  -n "uconv nfc" "uconv -f utf-8 -t utf-8 -x any-nfc < $text" \
  -n "quornel nfc nfd" "$quornel run --no-progress nfc $nfd" \
  -n "python nfc nfd" "python3 -c '$py_nfc' < $nfd" \
  -n "quornel sjis" "$quornel run --no-progress sjis-auto --output-encoding ansi $text" \
  -n "iconv sjis" "iconv -c -f UTF-8 -t CP932 < $text" \
  -n "nkf sjis" "nkf -W -s < $text" \
  -n "quornel copy" "$quornel run --no-progress cp932-reverse $text" \
  -n "cat" "cat $text" >/dev/null

python3 - "$json" <<'EOF'
import json, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
# (job, ours, peer, target): a target of 1 or more is how many times faster
# than the peer quornel must be; below 1, quornel's time may be at most the
# peer's divided by it (1 / 1.5: within 1.5x of cat).
# The job by the quornel of before, where it ran.
before = {'quornel nfc': 'before nfc', 'quornel nfc nfd': 'before nfc nfd', 'quornel sjis': 'before sjis',
          'quornel copy': 'before copy'}
rows = [
    ('NFC', 'quornel nfc', 'cat', 1 / 1.5),
    ('NFC', 'quornel nfc', 'uconv nfc', 30.0),
    ('NFC of NFD text', 'quornel nfc nfd', 'python nfc nfd', 15.0),
    ('Shift_JIS output', 'quornel sjis', 'iconv sjis', 5.0),
    ('Shift_JIS output', 'quornel sjis', 'nkf sjis', None),
    ('cp932-reverse (a copy)', 'quornel copy', 'cat', 1 / 1.5),
]
print(f"{'job':24} {'before':>9} {'quornel':>9} {'peer':>12} {'peer time':>10} {'speed-up':>9}  target")
for job, ours, peer, target in rows:
    a, b = runs[ours], runs[peer]
    was = f"{runs[before[ours]]:8.3f}s" if before[ours] in runs else f"{'-':>9}"
    ratio = b / a
    if target is None:
        goal = '-'
    elif target < 1:
        goal = f'within {1 / target:.1f}x of {peer}: ' + ('met' if ratio >= target else 'MISSED')
    else:
        goal = f'>= {target:.1f}x: ' + ('met' if ratio >= target else 'MISSED')
    print(f"{job:24} {was} {a:8.3f}s {peer.split()[0]:>12} {b:9.3f}s {ratio:8.2f}x  {goal}")
EOF

# The other ways through run, measured beside the fast ones: the long way
# (QUORNEL_PASS_THROUGH=never, which a plug-in without
# QuornelFilterChangeSet takes too), an input encoding other than the
# output's (Shift_JIS in, UTF-8 out), filter 9 (no terminal to ask on, so
# what the code page lacks stays), and the other forms that pass through
# into themselves (UTF-16LE, Shift_JIS).
sjis=$work/ja-${mib}MiB.sjis
[ -s "$sjis" ] || iconv -c -f UTF-8 -t CP932 < "$text" > "$sjis"
whole16=$work/ja-${mib}MiB-whole.utf16
[ -s "$whole16" ] || python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], encoding="utf-8").read().encode("utf-16-le"))' "$text" > "$whole16"
u16="--input-encoding utf-16le --output-encoding utf-16le"
cp="--input-encoding cp932 --output-encoding cp932"
ways=$work/ways.json
oldways=()
if [ -n "$old" ]; then
  oldways=(-n "before nfc" "$old run --no-progress nfc $text"
           -n "before sjis in" "$old run --no-progress cp932-reverse --input-encoding cp932 $sjis"
           -n "before filter 9" "$old run --no-progress sjis-replace --table-dir $work/table9 $text < /dev/null"
           -n "before utf-16" "$old run --no-progress cp932-reverse $u16 $whole16"
           -n "before sjis itself" "$old run --no-progress cp932-reverse $cp $sjis")
fi
mkdir -p "$work/table9"
hyperfine --warmup 1 --runs 5 --style basic --export-json "$ways" "${oldways[@]}" \
  -n "long nfc" "env QUORNEL_PASS_THROUGH=never $quornel run --no-progress nfc $text" \
  -n "sjis in" "$quornel run --no-progress cp932-reverse --input-encoding cp932 $sjis" \
  -n "filter 9" "$quornel run --no-progress sjis-replace --table-dir $work/table9 $text < /dev/null" \
  -n "utf-16" "$quornel run --no-progress cp932-reverse $u16 $whole16" \
  -n "sjis itself" "$quornel run --no-progress cp932-reverse $cp $sjis" \
  -n "cat utf-16" "cat $whole16" -n "cat sjis" "cat $sjis" >/dev/null 2>&1
python3 - "$ways" <<'EOF'
import json, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
rows = [('nfc, the long way', 'long nfc', 'before nfc', None),
        ('cp932-reverse, SJIS in', 'sjis in', 'before sjis in', None),
        ('sjis-replace (filter 9)', 'filter 9', 'before filter 9', None),
        ('cp932-reverse, UTF-16LE', 'utf-16', 'before utf-16', 'cat utf-16'),
        ('cp932-reverse, SJIS', 'sjis itself', 'before sjis itself', 'cat sjis')]
print()
print(f"{'other ways through run':24} {'before':>9} {'quornel':>9}  cat of the input")
for job, ours, was, cat in rows:
    before = f"{runs[was]:8.3f}s" if was in runs else f"{'-':>9}"
    copy = f"{runs[cat]:.3f}s ({runs[ours] / runs[cat]:.2f}x its time)" if cat else '-'
    print(f"{job:24} {before} {runs[ours]:8.3f}s  {copy}")
EOF

# check with the default rules against ripgrep counting the same
# characters: on the whole text, and on its first 20 KB (the cost a
# pre-commit hook or an editor pays per file, whole process each). The class
# for ripgrep is the characters the default rules find in the text (the
# rule itself flags every character Shift_JIS lacks, over a million, which
# would make ripgrep spend 60 ms compiling), in a pattern file (hyperfine -N
# would read the backslashes of a command line).
small=$work/ja-20KB.txt
head -c 20480 "$text" > "$small"
class=$work/default-rules.rg
"$quornel" check --no-config --format json "$text" 2>/dev/null > "$work/findings.json" || true
python3 - "$work/findings.json" "$class" <<'EOF'
import json, sys
findings = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8') if line.startswith('{')]
found = sorted({int(f['code_points'][0][2:], 16) for f in findings if f.get('code_points')})
if not found:
    sys.exit('the default rules found nothing in the text')
open(sys.argv[2], 'w').write('[' + ''.join(f'\\x{{{cp:x}}}' for cp in found) + ']')
print(f"check's default rules find {len(findings)} characters in the text, {len(found)} distinct")
EOF
checks=$work/check.json
oldchecks=()
if [ -n "$old" ]; then
  oldchecks=(-n "before check small" "$old check --no-config $small"
             -n "before check" "$old check --no-config $text")
fi
hyperfine --warmup 2 --runs 20 -N --ignore-failure --style basic --export-json "$checks" "${oldchecks[@]}" \
  -n "quornel check small" "$quornel check --no-config $small" \
  -n "rg small" "rg --count-matches --no-config -f $class $small" \
  -n "quornel check" "$quornel check --no-config $text" \
  -n "rg" "rg --count-matches --no-config -f $class $text" >/dev/null
python3 - "$checks" <<'EOF'
import json, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
print()
print(f"{'check, default rules':24} {'before':>9} {'quornel':>9} {'peer':>12} {'peer time':>10} {'ratio':>9}  target")
for job, ours, was, peer, within in (('one 20 KB file', 'quornel check small', 'before check small', 'rg small', 2.0),
                                     ('the whole text', 'quornel check', 'before check', 'rg', 1.0)):
    a, b = runs[ours], runs[peer]
    old = f"{runs[was]:8.4f}s" if was in runs else f"{'-':>9}"
    goal = (f'within {within:.0f}x of rg -c' if within > 1 else 'faster than rg -c') + ': ' + \
        ('met' if a <= within * b else 'MISSED')
    print(f"{job:24} {old} {a:8.4f}s {'rg -c':>12} {b:9.4f}s {a / b:8.2f}x  {goal}")
EOF

# guess over a tree of the pages (as bench/check_vs_peers.sh has it)
# against cat of the same files: guess reads no more than the first 64 KiB
# of each and stops once it has decided, cat reads them whole.
tree=$work/tree-${mib}MiB
bench/ja_tree.sh "$mib" "$tree"
list=$work/tree-${mib}MiB.list
find "$tree" -name '*.txt' | sort > "$list"
echo "Tree: $tree, $(wc -l < "$list") files"
oldguess=()
[ -n "$old" ] && oldguess=(-n "before guess" "xargs -a $list $old guess")
hyperfine --warmup 1 --runs 5 --ignore-failure --style basic --export-json "$work/guess.json" "${oldguess[@]}" \
  -n "quornel guess" "xargs -a $list $quornel guess" \
  -n "cat tree" "xargs -a $list cat" >/dev/null
python3 - "$work/guess.json" <<'EOF'
import json, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
a, b = runs['quornel guess'], runs['cat tree']
old = f"{runs['before guess']:8.3f}s" if 'before guess' in runs else f"{'-':>9}"
print()
print(f"{'guess':24} {'before':>9} {'quornel':>9} {'peer':>12} {'peer time':>10} {'ratio':>9}  target")
print(f"{'the tree':24} {old} {a:8.3f}s {'cat':>12} {b:9.3f}s {a / b:8.2f}x  within 1.5x of cat: "
      + ('met' if a <= 1.5 * b else 'MISSED'))
EOF

# Pathological inputs: each against the same job on the ordinary text.
oneline=$work/ja-${mib}MiB-one-line.txt
hangul=$work/hangul-${mib}MiB-one-line.txt
ja16=$work/ja-${mib}MiB.utf16
emoji16=$work/emoji-${mib}MiB.utf16
python3 - "$text" "$oneline" "$hangul" "$ja16" "$emoji16" "$mib" <<'EOF'
import os, random, sys
text, oneline, hangul, ja16, emoji16 = sys.argv[1:6]
want = int(sys.argv[6]) << 20
def fill(path, unit):
    if os.path.exists(path) and os.path.getsize(path) >= want:
        return
    with open(path, 'wb') as f:
        written = 0
        while written < want:
            f.write(unit)
            written += len(unit)
random.seed(19)
# The same text with its line feeds made spaces: what differs is the lines alone.
if not (os.path.exists(oneline) and os.path.getsize(oneline) == os.path.getsize(text)):
    with open(oneline, 'wb') as f:
        f.write(open(text, 'rb').read().replace(b'\n', b' '))
source = open(text, encoding='utf-8').read(8 << 20)
syllables = [chr(0xAC00 + random.randrange(11172)) for _ in range(2000)]
fill(hangul, ' '.join(''.join(random.choices(syllables, k=random.randint(1, 5)))
                      for _ in range(300000)).encode('utf-8'))
fill(ja16, source.encode('utf-16-le'))
emoji = [chr(c) for c in range(0x1F600, 0x1F650)] + ['\U00020B9F']
fill(emoji16, ''.join(random.choice(emoji) + random.choice('あいう漢字テスト、。 ')
                      for _ in range(1 << 20)).encode('utf-16-le'))
EOF

u16="--input-encoding utf-16le --output-encoding utf-16le"
hard=$work/pathological.json
hyperfine --warmup 1 --runs 5 --style basic --export-json "$hard" \
  -n "nfc lines" "$quornel run nfc < $text" \
  -n "nfc one line" "$quornel run nfc < $oneline" \
  -n "nfc hangul line" "$quornel run nfc < $hangul" \
  -n "copy lines" "$quornel run cp932-reverse < $text" \
  -n "copy one line" "$quornel run cp932-reverse < $oneline" \
  -n "copy hangul line" "$quornel run cp932-reverse < $hangul" \
  -n "utf16 japanese" "$quornel run cp932-reverse $u16 < $ja16" \
  -n "utf16 emoji" "$quornel run cp932-reverse $u16 < $emoji16" >/dev/null

peak() {  # the peak resident memory of a run, in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
memory=(
  "$(peak "$quornel" run nfc "$oneline")"
  "$(peak "$quornel" run nfc "$hangul")"
  "$(peak "$quornel" run cp932-reverse "$oneline")"
  "$(peak "$quornel" run cp932-reverse "$hangul")"
  "$(peak "$quornel" run cp932-reverse $u16 "$emoji16")"
)

python3 - "$hard" "$text" "$oneline" "$hangul" "$ja16" "$emoji16" "${memory[@]}" <<'EOF'
import json, os, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
text, oneline, hangul, ja16, emoji16 = sys.argv[2:7]
peaks = [int(k) / 1024 for k in sys.argv[7:12]]
size = {p: os.path.getsize(p) / (1 << 20) for p in (text, oneline, hangul, ja16, emoji16)}
rows = [('nfc one line', oneline, 'nfc lines', text), ('nfc hangul line', hangul, 'nfc lines', text),
        ('copy one line', oneline, 'copy lines', text), ('copy hangul line', hangul, 'copy lines', text),
        ('utf16 emoji', emoji16, 'utf16 japanese', ja16)]
print()
print(f"{'pathological input':20} {'ms/MiB':>7} {'ordinary':>9} {'ratio':>6} {'peak MiB':>9}  target")
for (name, path, base, basepath), peak in zip(rows, peaks):
    a = 1000 * runs[name] / size[path]
    b = 1000 * runs[base] / size[basepath]
    ok = a / b <= 1.5 and peak < 64
    print(f"{name:20} {a:7.2f} {b:9.2f} {a / b:5.2f}x {peak:9.1f}  <= 1.5x, < 64 MiB: "
          + ('met' if ok else 'MISSED'))
EOF
