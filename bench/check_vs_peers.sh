#!/usr/bin/env bash
# Times `quornel check` against the tools people use for the same job, on a
# tree of Japanese text, with hyperfine in one run, and prints the ratios and
# how many findings each side made:
#   (a) quornel check --rule nfc --rule spacing-marks --rule jis-charset --rule hankaku-kana
#       vs  textlint with no-nfd, jis-charset and no-hankaku-kana
#   (b) quornel check --rule cp932 --rule jisx0213-to-0208
#       vs  rg --count-matches with a class of the characters those two filters change
#
#   bench/check_vs_peers.sh [--quornel PATH] [--mib N] [--textlint-mib N]
#
# The tree (N MiB, 100 by default, under build/bench/check) is Debian's
# Japanese manual pages (manpages-ja, installed when missing) uncompressed,
# as .txt files since textlint reads no other, copied as often as it takes.
# textlint needs about a second a MiB, so it runs on the first pages of the
# tree up to --textlint-mib MiB (5 by default) and its speed is counted per
# MiB; quornel also checks that part, and its findings are compared with
# textlint's (bench/compare_findings.py). The class for ripgrep is asked of
# the plug-in on every run: `quornel run` of both filters over a file of every
# code point, one a line, and the lines that came back changed.
#
# quornel is PATH, or $QUORNEL, or build/bench/host/quornel, or
# build/default/host/quornel, built with the bench preset when none is there.
# Where that quornel has no `check` command, the peers' rows are still timed
# and printed. Each command runs after a warm-up, best of three.
set -euo pipefail
cd "$(dirname "$0")/.."

quornel=${QUORNEL:-}
mib=100
tl_mib=5
while [ $# -gt 0 ]; do
  case $1 in
    --quornel) quornel=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --textlint-mib) tl_mib=$2; shift 2 ;;
    *) echo "usage: $0 [--quornel PATH] [--mib N] [--textlint-mib N]" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v rg >/dev/null || need+=(ripgrep)
command -v npm >/dev/null || need+=(nodejs npm)
dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'install ok installed' ||
  need+=(manpages-ja)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ -z "$quornel" ]; then
  for q in build/bench/host/quornel build/default/host/quornel; do
    [ -x "$q" ] && { quornel=$q; break; }
  done
fi
if [ -z "$quornel" ]; then
  echo "Building quornel (preset bench)"
  cmake --preset bench >/dev/null
  nice -n 10 cmake --build --preset bench --target quornel Quornel >/dev/null
  quornel=build/bench/host/quornel
fi
quornel=$(realpath "$quornel")
status=0
"$quornel" check --rule hankaku-kana bench/fixtures/textlint_sample.txt >/dev/null 2>&1 || status=$?
has_check=0
[ "$status" -le 1 ] && has_check=1
[ $has_check = 1 ] || echo "NOTE: $quornel has no check command (exit $status): quornel's rows are left out."

work=build/bench/check
tree=$work/tree-${mib}MiB
subset=$work/textlint-${tl_mib}MiB
mkdir -p "$work"
bench/ja_tree.sh "$mib" "$tree" "$subset" "$tl_mib"
tree_bytes=$(find "$tree" -name '*.txt' -printf '%s\n' | awk '{s+=$1} END {print s}')
subset_bytes=$(find "$subset" -name '*.txt' -printf '%s\n' | awk '{s+=$1} END {print s}')
echo "Tree: $tree, $(find "$tree" -name '*.txt' | wc -l) files, $tree_bytes bytes;" \
  "textlint part: $subset, $(find "$subset" -name '*.txt' | wc -l) files, $subset_bytes bytes"

# The characters cp932 and jisx0213-to-0208 change, as a class for ripgrep.
every=$work/every-code-point.txt
class=$work/cp932-jisx0213.rg
python3 - "$every" <<'EOF'
import sys
# Every code point but the surrogates, the C0 controls and DEL, one a line.
with open(sys.argv[1], 'w', encoding='utf-8', newline='\n') as f:
    for cp in range(0x20, 0x110000):
        if cp != 0x7F and not 0xD800 <= cp <= 0xDFFF:
            f.write(chr(cp) + '\n')
EOF
for filter in cp932 jisx0213-to-0208; do
  "$quornel" run "$filter" "$every" >"$work/every.$filter.txt"
done
python3 - "$every" "$class" "$work/every.cp932.txt" "$work/every.jisx0213-to-0208.txt" <<'EOF'
import sys
every, out, results = sys.argv[1], sys.argv[2], sys.argv[3:]
original = open(every, encoding='utf-8').read().split('\n')
changed = set()
for path in results:
    lines = open(path, encoding='utf-8').read().split('\n')
    if len(lines) != len(original):
        sys.exit(f'{path}: {len(lines)} lines back for {len(original)}')
    changed.update(ord(a) for a, b in zip(original, lines) if a != b)
if not changed:
    sys.exit('the filters changed no character')
ranges = []
for cp in sorted(changed):
    if ranges and ranges[-1][1] == cp - 1:
        ranges[-1][1] = cp
    else:
        ranges.append([cp, cp])
parts = [f'\\x{{{a:X}}}' + (f'-\\x{{{b:X}}}' if b > a else '') for a, b in ranges]
open(out, 'w').write('[' + ''.join(parts) + ']\n')
print(f'Class for ripgrep: {len(changed)} characters in {len(ranges)} ranges ({out})')
EOF

peer=${TEXTLINT_PEER_DIR:-/tmp/textlint-peer}
tl_found=$work/textlint-findings.txt
bench/textlint_findings.sh "$subset"/*.txt >"$tl_found"
textlint="$peer/node_modules/.bin/textlint --config $peer/quornel-bench.textlintrc.json"
textlint+=" --rules-base-directory $peer/node_modules --format json --output-file /dev/null"

jis_rules="--rule nfc --rule spacing-marks --rule jis-charset --rule hankaku-kana"
cp_rules="--rule cp932 --rule jisx0213-to-0208"
: >"$work/empty.txt"
commands=(-n "textlint" "$textlint $subset/*.txt > /dev/null"
          -n "textlint start-up" "$textlint $work/empty.txt > /dev/null"
          -n "rg" "rg --no-ignore --count-matches -f $class $tree > /dev/null")
if [ $has_check = 1 ]; then
  commands+=(-n "quornel jis" "$quornel check $jis_rules $tree > /dev/null"
             -n "quornel cp932" "$quornel check $cp_rules $tree > /dev/null")
  "$quornel" check $jis_rules --format json "$tree" >"$work/quornel-jis.json" || true
  "$quornel" check $jis_rules --format json "$subset" >"$work/quornel-jis-subset.json" || true
  "$quornel" check $cp_rules --format json "$tree" >"$work/quornel-cp932.json" || true
fi
json=$work/results.json
# quornel check and textlint exit 1 when they found something: not a failure here.
hyperfine --warmup 1 --runs 3 --ignore-failure --style basic --export-json "$json" "${commands[@]}" 2>&1 >/dev/null |
  { grep -v -e 'Ignoring non-zero exit code' -e '^ *$' >&2 || true; }
rg_count=$(rg --no-ignore --count-matches --no-filename -f "$class" "$tree" | awk '{s+=$1} END {print s+0}')

python3 - "$json" "$tree_bytes" "$subset_bytes" "$tl_found" "$rg_count" "$has_check" "$work" <<'EOF'
import json, os, sys
runs = {r['command']: min(r['times']) for r in json.load(open(sys.argv[1]))['results']}
tree_mib, subset_mib = int(sys.argv[2]) / (1 << 20), int(sys.argv[3]) / (1 << 20)
tl_count = sum(1 for line in open(sys.argv[4]) if line.strip())
rg_count, has_check, work = int(sys.argv[5]), sys.argv[6] == '1', sys.argv[7]

def findings(name, places=False):
    path = os.path.join(work, name)
    if not has_check or not os.path.exists(path):
        return None
    items = [json.loads(line) for line in open(path, encoding='utf-8') if line.strip()]
    return len({(f['file'], f['line'], f['column']) for f in items}) if places else len(items)

def row(job, tool, mib, seconds, ratio, count, goal, rate=None):
    rate = rate or (mib / seconds if seconds else None)
    cells = [job, tool, f'{mib:7.1f}', f'{seconds:7.3f}s' if seconds else '      -',
             f'{rate:8.2f}' if rate else '       -', ratio, count, goal]
    print(f'{cells[0]:24} {cells[1]:28} {cells[2]:>7} {cells[3]:>8} {cells[4]:>8}  {cells[5]:22} {cells[6]:>22}  {cells[7]}')

print(f"{'job':24} {'tool':28} {'MiB':>7} {'time':>8} {'MiB/s':>8}  {'ratio':22} {'findings':>22}  target")
tl, rg = runs['textlint'], runs['rg']
# textlint's rate net of its start-up (Node loading textlint and the rules),
# which a larger tree would pay once: the fairer figure for textlint.
start = runs['textlint start-up']
tl_rate = subset_mib / max(tl - start, 1e-3)
q = runs.get('quornel jis')
sub = findings('quornel-jis-subset.json')
if q:
    speedup = (tree_mib / q) / tl_rate
    row('no-nfd/JIS/hankaku', 'quornel check (4 rules)', tree_mib, q, '-',
        f'{findings("quornel-jis.json")} ({sub} on textlint part)', '')
    row('', 'textlint (3 rules), part', subset_mib, tl, f'quornel {speedup:.0f}x per MiB',
        f'{tl_count}', '>= 100x per MiB: ' + ('met' if speedup >= 100 else 'MISSED'), tl_rate)
else:
    row('no-nfd/JIS/hankaku', 'quornel check: missing', tree_mib, None, '-', '-', '')
    row('', 'textlint (3 rules), part', subset_mib, tl, f'-> {start + tree_mib / tl_rate:.0f}s for the tree',
        f'{tl_count}', '>= 100x per MiB: -', tl_rate)
q = runs.get('quornel cp932')
if q:
    row('cp932/jisx0213-to-0208', 'quornel check (2 rules)', tree_mib, q, '-',
        f'{findings("quornel-cp932.json", places=True)} places', '')
    row('', 'rg --count-matches', tree_mib, rg, f'quornel takes {q / rg:.2f}x',
        f'{rg_count}', 'within 2x of rg: ' + ('met' if q <= 2 * rg else 'MISSED'))
else:
    row('cp932/jisx0213-to-0208', 'quornel check: missing', tree_mib, None, '-', '-', '')
    row('', 'rg --count-matches', tree_mib, rg, '-', f'{rg_count}', 'within 2x of rg: -')
print(f'textlint ran on the first {subset_mib:.1f} MiB of the tree; its MiB/s and the ratio are per MiB, net of'
      f' its start-up ({start:.2f}s on an empty file; {subset_mib / tl:.2f} MiB/s with it). Findings: textlint\'s as'
      ' bench/textlint_findings.sh prints them, quornel\'s as reported, on the cp932 side distinct places.')
EOF

if [ $has_check = 1 ]; then
  echo
  echo "textlint against quornel on the textlint part:"
  python3 bench/compare_findings.py --list 20 "$tl_found" "$work/quornel-jis-subset.json" || true
fi
