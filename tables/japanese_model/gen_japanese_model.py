#!/usr/bin/env python3
"""Writes japanese_model_table.cpp: how Japanese a text reads, as character
and character-pair costs learnt from Japanese text Debian installs (the
manual pages of manpages-ja and manpages-ja-dev, the Japanese gettext
catalogues and the Japanese HTML documentation listed in text_corpus.py),
the part text_corpus.py does not hold out for measuring, with a little of
the other languages a file may hold beside Japanese.

    python3 tables/japanese_model/gen_japanese_model.py [--check]

The model is a character bigram model with absolute discounting: a pair
seen at least twice costs -log2 P(b | a); any other pair costs the
back-off of `a` plus the cost of `b` alone. Costs are in quarter bits, in
one byte. Half-width katakana are learnt (and later looked up) as their
full-width forms, so that text written in them reads as the katakana it
is. --check regenerates into memory and fails (1) when the committed file
differs; where the training text here is not the text the committed file
was learnt from (its SHA-256 is in the file), there is nothing to compare
and it says so and exits 77, which the tests take for a skip.
"""

import collections
import hashlib
import math
import re
import os
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_corpus  # noqa: E402

# Text of other languages, some of every script a clean file beside
# Japanese may hold, learnt too so that accented Latin, Cyrillic, Greek,
# hangul and Chinese read as the text they are, not as something a wrong
# reading made: each from the training part of its manual pages (or
# catalogues), at most this many characters.
OTHERS_MAN = ['de', 'fr', 'es', 'it', 'pl', 'pt_BR', 'ru', 'zh_CN', 'zh_TW']
OTHERS_CATALOGUE = ['ko', 'el']
OTHERS_CHARS = 300_000
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'japanese_model_table.cpp')
DISCOUNT = 0.75
MIN_CHAR = 2   # a character seen once is noise more often than not
MIN_PAIR = 2
UNIT = 4       # costs in quarter bits
PACKAGES = ['manpages-ja', 'manpages-ja-dev', 'debian-reference-ja', 'developers-reference-ja',
            'maint-guide-ja', 'debian-policy-ja', 'debian-faq-ja', 'gimp-help-ja', 'manpages-de',
            'manpages-fr', 'manpages-es', 'manpages-it', 'manpages-pl', 'manpages-pt-br', 'manpages-ru',
            'manpages-zh']


# The kinds of character a pair not learnt falls back on: what follows
# what is learnt between kinds (after a hiragana, another hiragana is
# likely, a hangul syllable is not), then which of its kind the character
# is. The same ranges are in japanese_model.cpp's KindOf; keep them alike.
KINDS = [
    ('space', lambda o: o in (0x20, 0x3000)),
    ('digit', lambda o: 0x30 <= o <= 0x39),
    ('ascii letter', lambda o: 0x41 <= o <= 0x5A or 0x61 <= o <= 0x7A),
    ('ascii other', lambda o: o < 0x80),
    ('latin', lambda o: 0xC0 <= o <= 0x24F and o not in (0xD7, 0xF7)),
    ('latin-1 sign', lambda o: 0x80 <= o <= 0xBF or o in (0xD7, 0xF7)),
    ('greek', lambda o: 0x370 <= o <= 0x3FF),
    ('cyrillic', lambda o: 0x400 <= o <= 0x52F),
    ('punctuation', lambda o: 0x2000 <= o <= 0x206F),
    ('symbol', lambda o: 0x2070 <= o <= 0x2BFF),
    ('cjk punctuation', lambda o: 0x3001 <= o <= 0x303F or 0xFF01 <= o <= 0xFF0F or
     0xFF1A <= o <= 0xFF20 or 0xFF3B <= o <= 0xFF40 or 0xFF5B <= o <= 0xFF65),
    ('hiragana', lambda o: 0x3041 <= o <= 0x309F),
    ('katakana', lambda o: 0x30A0 <= o <= 0x30FF or 0x31F0 <= o <= 0x31FF or 0xFF66 <= o <= 0xFF9F),
    ('kanji', lambda o: 0x3400 <= o <= 0x4DBF or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or
     0x20000 <= o <= 0x3FFFF),
    ('hangul', lambda o: 0xAC00 <= o <= 0xD7AF or 0x1100 <= o <= 0x11FF or 0x3130 <= o <= 0x318F),
    ('full-width', lambda o: 0xFF10 <= o <= 0xFF19 or 0xFF21 <= o <= 0xFF3A or 0xFF41 <= o <= 0xFF5A),
    ('other', lambda o: True),
]


def kind(c):
    o = ord(c)
    for i, (_, test) in enumerate(KINDS):
        if test(o):
            return i
    return len(KINDS) - 1


def fold(c):
    """Half-width katakana as full-width; the sound marks ﾞ ﾟ as ゛ ゜."""
    if '\uff61' <= c <= '\uff9f':
        return unicodedata.normalize('NFKC', c) if c not in '\uff9e\uff9f' else (
            '\u309b' if c == '\uff9e' else '\u309c')
    return c


def package_versions():
    versions = []
    for package in PACKAGES:
        try:
            version = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package],
                                     capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError):
            version = 'not installed'
        versions.append(f'{package} {version}')
    return versions


def cost(p):
    return min(255, max(0, round(-math.log2(p) * UNIT)))


def others():
    lines = []
    for language in OTHERS_MAN + OTHERS_CATALOGUE:
        source = (text_corpus.man_lines(language, 'train') if language in OTHERS_MAN
                  else text_corpus.catalogue_lines(language, 'train'))
        taken = 0
        for line in source:
            if taken >= OTHERS_CHARS:
                break
            lines.append(line)
            taken += len(line)
    return lines


def build():
    lines = text_corpus.japanese_lines('train') + others()
    chars = collections.Counter()
    pairs = collections.Counter()
    for line in lines:
        folded = [fold(c) for c in line]
        chars.update(folded)
        pairs.update(zip(folded, folded[1:]))
    vocabulary = sorted(c for c, n in chars.items() if n >= MIN_CHAR)
    index = {c: i for i, c in enumerate(vocabulary)}
    total = sum(chars[c] for c in vocabulary)
    unigram = [cost(chars[c] / total) for c in vocabulary]
    # Kinds: what each costs after each (add-one smoothed), and what a
    # character costs within its kind.
    kinds = len(KINDS)
    transitions = [[1] * kinds for _ in range(kinds)]
    for (a, b), n in pairs.items():
        transitions[kind(a)][kind(b)] += n
    kind_cost = []
    for row in transitions:
        row_total = sum(row)
        kind_cost.extend(cost(n / row_total) for n in row)
    kind_total = [0] * kinds
    for c in vocabulary:
        kind_total[kind(c)] += chars[c]
    within = [cost(chars[c] / kind_total[kind(c)]) for c in vocabulary]
    kept = collections.defaultdict(list)
    pruned = collections.Counter()
    for (a, b), n in pairs.items():
        if a not in index:
            continue
        if n >= MIN_PAIR and b in index:
            kept[a].append((b, n))
        else:
            pruned[a] += n
    backoff = []
    table = []
    for a in vocabulary:
        followers = sum(n for _, n in kept[a]) + pruned[a]
        if followers == 0:
            backoff.append(0)
            continue
        mass = (DISCOUNT * len(kept[a]) + pruned[a]) / followers
        backoff.append(cost(min(1.0, mass)))
        for b, n in kept[a]:
            table.append(((index[a] << 16) | index[b], cost((n - DISCOUNT) / followers)))
    table.sort()
    digest = hashlib.sha256('\n'.join(lines).encode('utf-8')).hexdigest()
    return (vocabulary, unigram, within, backoff, table, kind_cost, len(lines),
            sum(map(len, lines)), digest)


def render(vocabulary, unigram, within, backoff, table, kind_cost, line_count, char_count, digest):
    def rows(values, per_line, fmt):
        out = []
        for i in range(0, len(values), per_line):
            out.append('    ' + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
        return '\n'.join(out)

    versions = '\n'.join(f'//   {v}' for v in package_versions())
    return f'''// Generated by tables/japanese_model/gen_japanese_model.py; do not edit.
// Rebuild: python3 tables/japanese_model/gen_japanese_model.py
// Learnt from {line_count} lines ({char_count} characters) of text, Japanese and a
// little of other languages, the training part of text_corpus.py, from these
// Debian packages:
{versions}
// Training text SHA-256: {digest}
#include "tables/japanese_model/japanese_model_table.h"

namespace quornel::tables::japanese_model {{

const std::size_t kCharCount = {len(vocabulary)};
const std::size_t kPairCount = {len(table)};

const char32_t kChars[] = {{
{rows([ord(c) for c in vocabulary], 10, lambda v: f'0x{v:04X}')}
}};

const std::uint8_t kCharCost[] = {{
{rows(unigram, 20, str)}
}};

const std::uint8_t kCostInKind[] = {{
{rows(within, 20, str)}
}};

const std::size_t kKindCount = {len(KINDS)};

// [kind of the first * kKindCount + kind of the second]
const std::uint8_t kKindCost[] = {{
{rows(kind_cost, len(KINDS), str)}
}};

const std::uint8_t kBackoffCost[] = {{
{rows(backoff, 20, str)}
}};

const std::uint32_t kPairs[] = {{
{rows([k for k, _ in table], 8, lambda v: f'0x{v:08X}')}
}};

const std::uint8_t kPairCost[] = {{
{rows([c for _, c in table], 20, str)}
}};

}}  // namespace quornel::tables::japanese_model
'''


def main():
    text = render(*build())
    if '--check' in sys.argv:
        committed = open(OUT, encoding='utf-8').read()
        learnt = re.search(r'^// Training text SHA-256: (\w+)$', committed, re.M)
        here = re.search(r'^// Training text SHA-256: (\w+)$', text, re.M)
        if learnt is None or learnt.group(1) != here.group(1):
            print(f'{OUT} was learnt from other text than this machine has '
                  f'(the corpus packages at other versions, or missing): nothing to compare',
                  file=sys.stderr)
            return 77
        if committed != text:
            print(f'{OUT} is stale: regenerate it', file=sys.stderr)
            return 1
        return 0
    with open(OUT, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
