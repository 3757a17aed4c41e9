#!/usr/bin/env python3
"""Scores `quornel repair` and ftfy on Japanese mojibake and on clean text.

Generates the input files (see generate.py) into the work folder, runs our
repair once per file and ftfy.fix_text() once per line, and prints Markdown:
one table of the garbled and mixed files, one of the clean files, one of
speed.

  garbled, lossless  % of lines repaired exactly
  garbled, lossy     % of the original's non-ASCII characters back in place
                     (difflib alignment of original and result), and for
                     ours the share of the stretches holding a lost byte's
                     mark that --explain calls uncertain
  mixed              % of records repaired exactly
  clean              lines changed (anything but 0 is a fault)

Our column says n/a while `quornel repair --help` fails, and ftfy's says
"not installed" when ftfy cannot be imported.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import garble
import generate

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DEFAULT_QUORNEL = os.path.join(ROOT, 'build', 'default', 'host', 'quornel')


@dataclass
class Stretch:
    line: int
    column: int
    before: str
    after: str
    chain: str
    uncertain: bool


def parse_explain(text):
    """The stretches of `quornel repair --explain` output, one a line:
    LINE:COLUMN, before, after, chain, sure|uncertain, tab-separated.  Read
    loosely, as the layout may still change: the position is the leading
    numbers, the verdict is whichever field says sure or uncertain, and
    lines without a position are passed over."""
    stretches = []
    for raw in text.split('\n'):
        fields = raw.rstrip('\r').split('\t')
        m = re.match(r'\s*(\d+)(?:[:.,](\d+))?', fields[0])
        if not m or len(fields) < 2:
            continue
        verdicts = [f.strip().lower() for f in fields[1:]]
        uncertain = 'uncertain' in verdicts
        rest = [f for f, v in zip(fields[1:], verdicts) if v not in ('sure', 'uncertain')]
        before = rest[0] if rest else ''
        after = rest[1] if len(rest) > 1 else ''
        chain = rest[2] if len(rest) > 2 else ''
        stretches.append(Stretch(int(m[1]), int(m[2] or 0), before, after, chain, uncertain))
    return stretches


def split_output(data):
    lines = data.decode('utf-8', 'replace').split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    return [line[:-1] if line.endswith('\r') else line for line in lines]


class Ours:
    """Our command line; `available` is False (with `reason`) when it has
    no repair command yet."""

    def __init__(self, path):
        self.path = path
        self.available, self.reason = False, ''
        try:
            probe = subprocess.run([path, 'repair', '--help'], capture_output=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as e:
            self.reason = f'{path}: {e.__class__.__name__}: {e}'
            return
        if probe.returncode != 0:
            self.reason = f'`{path} repair --help` exited with {probe.returncode}'
            return
        self.available = True

    def _run(self, args):
        started = time.perf_counter()
        result = subprocess.run([self.path, 'repair', *args], capture_output=True)
        seconds = time.perf_counter() - started
        if result.returncode != 0:
            err = result.stderr.decode('utf-8', 'replace').strip().splitlines()
            raise RuntimeError(f'exit {result.returncode}' + (f': {err[-1]}' if err else ''))
        return result.stdout, seconds

    def repair(self, path):
        out, seconds = self._run([path])
        return split_output(out), seconds

    def explain(self, path):
        out, _ = self._run(['--explain', path])
        return parse_explain(out.decode('utf-8', 'replace'))

    def time_file(self, path, runs):
        return best_time([self.path, 'repair', path], runs)


class Ftfy:
    """ftfy.fix_text() line by line, with its default configuration or with
    only its encoding fixes (its defaults also narrow full-width forms and
    straighten quotes, which changes clean CJK and French text)."""

    def __init__(self, enabled=True, encoding_only=False):
        self.module = None
        self.config = None
        self.reason = 'not run' if not enabled else ''
        self.encoding_only = encoding_only
        if enabled:
            try:
                import ftfy
                self.module = ftfy
            except ImportError:
                self.reason = 'not installed'
                return
            if encoding_only:
                self.config = ftfy.TextFixerConfig(
                    unescape_html=False, remove_terminal_escapes=False, fix_latin_ligatures=False,
                    fix_character_width=False, uncurl_quotes=False, fix_line_breaks=False,
                    remove_control_chars=False, normalization=None)

    @property
    def available(self):
        return self.module is not None

    @property
    def version(self):
        if not self.module:
            return self.reason
        return (getattr(self.module, '__version__', '?')
                + (', encoding fixes only' if self.encoding_only else ', default configuration'))

    def repair(self, lines):
        fix, config = self.module.fix_text, self.config
        started = time.perf_counter()
        out = [fix(line, config) for line in lines]
        return out, time.perf_counter() - started


def best_time(command, runs):
    best = None
    for _ in range(runs):
        started = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - started
        if result.returncode != 0:
            raise RuntimeError(f'{command[0]} exited with {result.returncode}')
        best = elapsed if best is None else min(best, elapsed)
    return best


def exact_share(expected, got):
    return sum(e == g for e, g in zip(expected, got)) / len(expected)


def non_ascii_back(expected, got):
    """(non-ASCII characters of the originals found in place in the results,
    non-ASCII characters of the originals)."""
    matched = total = 0
    for e, g in zip(expected, got):
        total += sum(not ch.isascii() for ch in e)
        if e == g:
            matched += sum(not ch.isascii() for ch in e)
            continue
        matcher = difflib.SequenceMatcher(None, e, g, autojunk=False)
        for block in matcher.get_matching_blocks():
            matched += sum(not ch.isascii() for ch in e[block.a:block.a + block.size])
    return matched, total


def changed_lines(original, got):
    return sum(o != g for o, g in zip(original, got))


def uncertain_share(stretches, markers):
    """Of the stretches that hold a lost byte's mark (all of them when the
    loss leaves none), the share marked uncertain; None when there is none."""
    lossy = [s for s in stretches if not markers or any(m in s.before for m in markers)]
    if not lossy:
        return None
    return sum(s.uncertain for s in lossy) / len(lossy)


def percent(x):
    return '—' if x is None else f'{100 * x:.1f}%'


@dataclass
class Row:
    entry: dict
    inputs: list
    expected: list
    ours: object = None          # list of lines, or an error string
    ftfy: object = None
    ours_explain: object = None  # uncertain share, None, or an error string
    ftfy_seconds: float = 0.0


def score(row, who):
    """The figure of one row for `who` ('ours', 'ftfy' or 'input'), as a
    fraction, or a string saying why there is none."""
    got = row.inputs if who == 'input' else getattr(row, who)
    if isinstance(got, str) or got is None:
        return got
    kind = row.entry['kind']
    if kind == 'clean':
        return changed_lines(row.inputs, got)
    if row.entry['lossy']:
        matched, total = non_ascii_back(row.expected, got)
        return matched / total if total else None
    return exact_share(row.expected, got)


def cell(value):
    if value is None:
        return '—'
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    return percent(value)


def run_rows(work, manifest, ours, ftfy, only, log):
    rows = []
    for entry in manifest['files']:
        if only and not re.search(only, entry['name']):
            continue
        inputs = generate.read_lines(os.path.join(work, entry['input']))
        expected = generate.read_lines(os.path.join(work, entry['expected']))
        row = Row(entry, inputs, expected)
        path = os.path.join(work, entry['input'])
        if ours.available:
            try:
                row.ours, _ = ours.repair(path)
                if len(row.ours) != len(inputs):
                    row.ours = f'error: {len(row.ours)} lines out for {len(inputs)} in'
            except RuntimeError as e:
                row.ours = f'error: {e}'
            if entry['kind'] == 'garbled' and entry['lossy']:
                try:
                    row.ours_explain = uncertain_share(ours.explain(path), entry.get('markers', []))
                except RuntimeError as e:
                    row.ours_explain = f'error: {e}'
        if ftfy.available:
            row.ftfy, row.ftfy_seconds = ftfy.repair(inputs)
        rows.append(row)
        print(f"{entry['name']}: {len(inputs)} lines", file=log)
    return rows


def speed_files(work, rows, megabytes):
    """The concatenated garbled inputs, and ~`megabytes` MB of held-out
    Japanese lines repeated."""
    garbled = os.path.join(work, 'speed.garbled.txt')
    with open(garbled, 'w', encoding='utf-8', newline='\n') as f:
        for row in rows:
            if row.entry['kind'] != 'clean':
                f.write(''.join(line + '\n' for line in row.inputs))
    clean = None
    if megabytes > 0:
        clean = os.path.join(work, 'speed.ja.txt')
        block = ''.join(line + '\n' for line in generate.text_corpus.japanese_lines('held-out')).encode()
        with open(clean, 'wb') as f:
            written = 0
            while written < megabytes * 1e6:
                f.write(block)
                written += len(block)
    return garbled, clean


def render(manifest, rows, ours, ftfy, speed, show):
    out = []
    ours_na = 'n/a' if not ours.available else None
    ftfy_na = None if ftfy.available else ftfy.reason
    out.append('## Mojibake repair: quornel against ftfy')
    out.append('')
    out.append(f"Seed {manifest['seed']}, at most {manifest['lines']} lines a file, "
               f"held-out Japanese lines: {manifest['pool']}. "
               f"quornel: {ours.path if ours.available else 'n/a (' + ours.reason + ')'}. "
               f"ftfy: {ftfy.version}.")
    out.append('')
    out.append('| chain | reading | lines | measure | quornel | ftfy | input as is | quornel uncertain |')
    out.append('|---|---|---:|---|---:|---:|---:|---:|')
    for row in rows:
        e = row.entry
        if e['kind'] == 'clean':
            continue
        if e['kind'] == 'mixed':
            chain, reading, measure = 'mixed', e['variant'], 'exact lines'
        else:
            chain, reading = e['chain'], garble.VARIANT_LABELS[e['variant']]
            measure = 'non-ASCII chars back' if e['lossy'] else 'exact lines'
        uncertain = ''
        if e['kind'] == 'garbled' and e['lossy']:
            uncertain = ours_na or (row.ours_explain if isinstance(row.ours_explain, str)
                                    else percent(row.ours_explain))
        out.append(f"| {chain} | {reading} | {len(row.inputs)} | {measure} | "
                   f"{ours_na or cell(score(row, 'ours'))} | {ftfy_na or cell(score(row, 'ftfy'))} | "
                   f"{cell(score(row, 'input'))} | {uncertain} |")
    out.append('')
    out.append('### Clean text: lines changed (must be 0)')
    out.append('')
    out.append('| text | lines | quornel | ftfy |')
    out.append('|---|---:|---:|---:|')
    for row in rows:
        if row.entry['kind'] == 'clean':
            out.append(f"| {row.entry['language']}: {row.entry['description']} | {len(row.inputs)} | "
                       f"{ours_na or cell(score(row, 'ours'))} | {ftfy_na or cell(score(row, 'ftfy'))} |")
    out.append('')
    out.append('### Speed')
    out.append('')
    out.append('| text | size | quornel | ftfy | cat |')
    out.append('|---|---:|---:|---:|---:|')
    for line in speed:
        out.append(line)
    if manifest.get('left_out'):
        out.append('')
        out.append('Left out, fewer than 20 lines found: '
                   + ', '.join(manifest['left_out']) + '.')
    if show:
        out.append('')
        out.append('### Examples of lines not repaired as expected')
        for who in ('ours', 'ftfy'):
            for row in rows:
                got = getattr(row, who)
                if not isinstance(got, list):
                    continue
                misses = [(i, o, g) for i, (o, g) in enumerate(zip(row.expected, got)) if o != g][:show]
                for i, o, g in misses:
                    out.append('')
                    out.append(f"{who} {row.entry['name']} line {i + 1}:")
                    out.append(f'    in       {row.inputs[i]!r}')
                    out.append(f'    expected {o!r}')
                    out.append(f'    got      {g!r}')
    return '\n'.join(out)


def measure_speed(work, rows, ours, ftfy, args, log):
    lines = []
    garbled_bytes = sum(len((line + '\n').encode()) for row in rows if row.entry['kind'] != 'clean'
                        for line in row.inputs)
    ftfy_seconds = sum(row.ftfy_seconds for row in rows if row.entry['kind'] != 'clean')
    ftfy_rate = f'{garbled_bytes / 1e6 / ftfy_seconds:.2f} MB/s' if ftfy.available and ftfy_seconds else (
        ftfy.reason or 'n/a')
    ours_rate = 'n/a'
    clean_cells = ('n/a', 'n/a')
    size = 'n/a'
    if ours.available:
        print('speed: timing our repair', file=log)
        garbled, clean = speed_files(work, rows, args.speed_mb)
        try:
            seconds = ours.time_file(garbled, args.runs)
            ours_rate = f'{garbled_bytes / 1e6 / seconds:.2f} MB/s'
        except RuntimeError as e:
            ours_rate = f'error: {e}'
        if clean:
            size_bytes = os.path.getsize(clean)
            size = f'{size_bytes / 1e6:.0f} MB'
            cat = best_time(['cat', clean], args.runs)
            try:
                mine = ours.time_file(clean, args.runs)
                clean_cells = (f'{mine:.3f} s ({size_bytes / 1e6 / mine:.0f} MB/s, {mine / cat:.1f}× cat)',
                               f'{cat:.3f} s')
            except RuntimeError as e:
                clean_cells = (f'error: {e}', f'{cat:.3f} s')
            os.remove(clean)
        os.remove(garbled)
    lines.append(f'| garbled files above, concatenated (best of {args.runs}; ftfy: the per-line runs) | '
                 f'{garbled_bytes / 1e6:.1f} MB | {ours_rate} | {ftfy_rate} | |')
    lines.append(f'| clean held-out Japanese, repeated (best of {args.runs}) | {size} | {clean_cells[0]} | '
                 f'not run | {clean_cells[1]} |')
    return lines


def manifest_matches(work, lines, seed):
    try:
        with open(os.path.join(work, 'manifest.json'), encoding='utf-8') as f:
            m = json.load(f)
    except (OSError, ValueError):
        return None
    if m.get('format') == generate.FORMAT and m.get('lines') == lines and m.get('seed') == seed:
        return m
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--work', help='folder for the generated files (default: a temporary one, '
                                       'removed at the end)')
    parser.add_argument('--lines', type=int, default=generate.DEFAULT_LINES,
                        help=f'lines per file at most (default {generate.DEFAULT_LINES})')
    parser.add_argument('--seed', type=int, default=generate.DEFAULT_SEED,
                        help=f'sampling seed (default {generate.DEFAULT_SEED})')
    parser.add_argument('--reuse', action='store_true',
                        help='keep the files in --work when they were made with the same --lines and --seed')
    parser.add_argument('--quornel', default=os.environ.get('QUORNEL', DEFAULT_QUORNEL),
                        help='our command line (default $QUORNEL, else build/default/host/quornel)')
    parser.add_argument('--no-ftfy', action='store_true', help='leave ftfy out')
    parser.add_argument('--ftfy-encoding-only', action='store_true',
                        help="run ftfy with only its encoding fixes instead of its default configuration")
    parser.add_argument('--speed-mb', type=float, default=100,
                        help='size of the clean Japanese file timed against cat, in MB (0: skip; default 100)')
    parser.add_argument('--runs', type=int, default=3, help='timed runs, best kept (default 3)')
    parser.add_argument('--only', metavar='REGEX', help='score only the files whose name matches')
    parser.add_argument('--show', type=int, default=0, metavar='N',
                        help='print up to N lines per file that were not repaired as expected')
    parser.add_argument('--output', help='also write the Markdown to this file')
    args = parser.parse_args()

    log = sys.stderr
    temporary = args.work is None
    work = tempfile.mkdtemp(prefix='mojibake.') if temporary else args.work
    try:
        manifest = manifest_matches(work, args.lines, args.seed) if args.reuse else None
        if manifest is None:
            print(f'generating into {work}', file=log)
            manifest = generate.generate(work, args.lines, args.seed, log)
        ours = Ours(args.quornel)
        if not ours.available:
            print(f'quornel repair not available: {ours.reason}', file=log)
        ftfy = Ftfy(not args.no_ftfy, args.ftfy_encoding_only)
        rows = run_rows(work, manifest, ours, ftfy, args.only, log)
        speed = measure_speed(work, rows, ours, ftfy, args, log)
        report = render(manifest, rows, ours, ftfy, speed, args.show)
        print(report)
        if args.output:
            with open(args.output, 'w', encoding='utf-8') as f:
                f.write(report + '\n')
    finally:
        if temporary:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
