#!/usr/bin/env python3
"""Compares textlint's findings with quornel check's on the same files.

    compare_findings.py TEXTLINT_FINDINGS QUORNEL_JSON [--list N]

TEXTLINT_FINDINGS is what bench/textlint_findings.sh prints
(`path:line:column: rule: U+XXXX`); QUORNEL_JSON is `quornel check --format
json` (one object a line: file, line, column, end_column, rule, code_points,
name, replacement). Paths are compared as absolute paths from the current
folder, so run both tools from the same one.

textlint's rules stand for these of quornel: no-nfd for nfc and
spacing-marks (a spacing sound mark typed after a kana: カ゛ for ガ),
jis-charset for jis-charset, no-hankaku-kana for hankaku-kana. A textlint finding counts as
found when quornel reports the same rule at the same file, line and column,
or another rule there (all rules on). Every other one is a miss, listed with
what is known about it:

- inside a quornel finding of the same rule that starts at another column
  (quornel's nfc finding starts at the base a mark composes with, where
  no-nfd points at the mark): counted as covered, not missed;
- a textlint error, shown from the text itself and independent references:
  a line break flagged (textlint misplaces each line of a file with a byte
  order mark by one unit), a character Python's shift_jis_2004 codec encodes
  (so inside JIS X 0213:2004) flagged by jis-charset, a sound mark after a
  character it does not compose with (neither NFC nor a voiced kana would
  change anything) flagged by no-nfd.

The target is no miss that is not a textlint error; the exit status is 1
when there is one. quornel's findings that textlint lacks are counted, and
the first few listed, for information.
"""
import argparse
import collections
import json
import os
import re
import sys
import unicodedata

RULES = {'no-nfd': {'nfc', 'spacing-marks'}, 'jis-charset': {'jis-charset'},
         'no-hankaku-kana': {'hankaku-kana'}}
SPACING_TO_COMBINING = {'\u309b': '\u3099', '\u309c': '\u309a'}
FINDING = re.compile(r'^(.*):(\d+):(\d+): ([\w-]+): U\+([0-9A-F]{4,6})$')


def key_path(path):
    return os.path.normpath(os.path.abspath(path))


def read_textlint(path):
    found = []
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line:
            continue
        m = FINDING.match(line)
        if not m:
            sys.exit(f'{path}:{n}: not a finding: {line!r}')
        file, row, column, rule, cp = m.groups()
        found.append((file, int(row), int(column), rule, int(cp, 16)))
    return found


def read_quornel(path):
    found = []
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        if not line.strip():
            continue
        try:
            found.append(json.loads(line))
        except json.JSONDecodeError as e:
            sys.exit(f'{path}:{n}: not JSON: {e}')
    return found


class Lines:
    """The lines of the files, split as textlint_findings.py counts them."""

    def __init__(self):
        self.files = {}

    def __call__(self, path, row):
        if path not in self.files:
            text = open(path, 'rb').read().decode('utf-8', errors='replace')
            self.files[path] = text.removeprefix('\ufeff').split('\n')
        lines = self.files[path]
        return lines[row - 1] if row <= len(lines) else ''


def in_jis_x_0213(ch):
    try:
        ch.encode('shift_jis_2004')
        return True
    except UnicodeEncodeError:
        return False


def textlint_error(rule, cp, line, column):
    """Why a textlint finding is wrong, when the text shows it; None otherwise."""
    ch = chr(cp)
    if ch == '\n' or (ch == '\r' and column == len(line)):
        return 'a line break (textlint sees each line one unit late after a byte order mark)'
    # Every JIS encoding carries the ASCII controls (TAB above all) as they are:
    # a charset check that flags them flags every indented line.
    if rule == 'jis-charset' and unicodedata.category(ch) == 'Cc' and cp < 0x80:
        return 'an ASCII control character, which every JIS encoding carries as it is'
    if rule == 'jis-charset' and in_jis_x_0213(ch):
        extra = ' (jis-charset splits every character outside the BMP)' if cp > 0xFFFF else ''
        return f'inside JIS X 0213:2004, encoded by shift_jis_2004{extra}'
    if rule == 'no-nfd' and column >= 2:
        pair = line[column - 2:column]
        # A spacing mark is as good as the combining one when the kana
        # before it has the composed form (spacing-marks' finding).
        combined = pair[0] + SPACING_TO_COMBINING.get(pair[1], pair[1])
        if len(unicodedata.normalize('NFC', combined)) == len(combined):
            return 'a sound mark after a character it does not compose with'
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('textlint')
    parser.add_argument('quornel')
    parser.add_argument('--list', type=int, default=50, metavar='N',
                        help='list at most N findings of each kind (default 50)')
    args = parser.parse_args()

    theirs = read_textlint(args.textlint)
    ours = read_quornel(args.quornel)
    at = collections.defaultdict(set)
    spans = collections.defaultdict(list)
    for f in ours:
        place = (key_path(f['file']), f['line'])
        at[place + (f['column'],)].add(f['rule'])
        width = len(f.get('code_points') or []) or max(1, f.get('end_column', f['column']) - f['column'])
        spans[place].append((f['column'], f['column'] + width, f['rule']))

    lines = Lines()
    exact = other = covered = 0
    missed = []
    matched_places = set()
    for file, row, column, rule, cp in theirs:
        place = (key_path(file), row, column)
        rules = at.get(place, set())
        if RULES[rule] & rules:
            exact += 1
        elif rules:
            other += 1
        if rules:
            matched_places.add(place)
            continue
        if any(r in RULES[rule] and start <= column < end for start, end, r in spans.get(place[:2], [])):
            covered += 1
            matched_places.add(place)
            continue
        error = textlint_error(rule, cp, lines(place[0], row), column)
        missed.append((f'{file}:{row}:{column}: {rule}: U+{cp:04X}', [], error))

    by_rule = collections.Counter(r for *_, r, _ in theirs)
    print(f'textlint findings: {len(theirs)} ({", ".join(f"{r} {n}" for r, n in sorted(by_rule.items())) or "none"})')
    ours_by_rule = collections.Counter(f['rule'] for f in ours)
    print(f'quornel findings:  {len(ours)} ({", ".join(f"{r} {n}" for r, n in sorted(ours_by_rule.items())) or "none"})')
    print(f'found by quornel at the same place: {exact + other} ({exact} by the same rule, {other} by another); '
          f'inside a finding of the same rule that starts earlier: {covered}')

    errors = [m for m in missed if m[2]]
    real = [m for m in missed if not m[2]]
    print(f'textlint findings quornel lacks: {len(missed)}, of which textlint errors {len(errors)}, '
          f'others {len(real)} (target 0)')
    for text, notes, _ in real[:args.list]:
        print(f'  {text}' + (f'  [{"; ".join(notes)}]' if notes else ''))
    reasons = collections.Counter(e for *_, e in errors)
    for reason, n in reasons.most_common():
        print(f'  textlint error, {n}x: {reason}')
        for text, _, _ in [m for m in errors if m[2] == reason][:min(args.list, 5)]:
            print(f'    {text}')

    extra = [f for f in ours
             if (key_path(f['file']), f['line'], f['column']) not in matched_places]
    extra_by_rule = collections.Counter(f['rule'] for f in extra)
    print(f'quornel findings textlint lacks: {len(extra)} '
          f'({", ".join(f"{r} {n}" for r, n in sorted(extra_by_rule.items())) or "none"})')
    for f in extra[:args.list]:
        cps = ' '.join(f.get('code_points') or [])  # "U+XXXX" each
        print(f"  {f['file']}:{f['line']}:{f['column']}: {f['rule']}: {cps}")
    return 1 if real else 0


if __name__ == '__main__':
    sys.exit(main())
