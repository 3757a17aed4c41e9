#!/usr/bin/env python3
"""Writes the input files of the mojibake measurement into a folder:

  <chain>.<variant>.txt           garbled lines, one per original line
  <chain>.<variant>.expected.txt  the original lines, line for line
  mixed.<order>.txt / .expected.txt
  clean.<language>.txt            text the repair must leave alone
  manifest.json                   what each file is

Every Japanese line comes from the held-out pages and catalogues of the
corpus (those the Japanese model did not learn from).  The sampling is seeded, so the same
seed and size give the same files.
"""

import argparse
import collections
import glob
import json
import os
import random
import sys
import sysconfig
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tables', 'japanese_model'))

import garble  # noqa: E402
import text_corpus  # noqa: E402

DEFAULT_LINES = 2000
DEFAULT_SEED = 1
# A file with fewer lines gives a percentage that means nothing; the chains
# whose reading almost never keeps every byte (cp932-as-utf8, ...) have no
# lossless file.
MIN_LINES = 20
FORMAT = 1

# Chains joined to a clean field in the CSV-like lines.  Lossless readings
# only: with bytes lost no repair can give back the exact record.
MIXED_CHAINS = ('utf8-as-cp932', 'utf8-as-cp1252', 'utf8-as-latin1', 'cp932-as-cp1252',
                'eucjp-as-cp932', 'utf8-as-cp932-then-cp1252', 'utf8-as-cp1252-twice',
                'iso2022jp-no-esc')

CODE_SKIP = {'test', 'tests', 'idle_test', 'site-packages'}


def write_lines(path, lines):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        for line in lines:
            if '\n' in line:
                raise ValueError(f'{path}: a line holds a line feed: {line!r}')
            f.write(line + '\n')


def read_lines(path):
    """The lines of a file we wrote.  Only LF ends a line: garbled text holds
    U+0085, U+2028 and the like, which str.splitlines() would split at."""
    with open(path, encoding='utf-8', newline='') as f:
        text = f.read()
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    return lines


def unique_non_ascii(lines):
    return sorted({line for line in lines if not line.isascii() and not garble.already_garbled(line)})


def japanese_pool():
    return unique_non_ascii(text_corpus.japanese_lines('held-out'))


def sample_chain(chain, pool, count, seed):
    """Up to `count` (original, garbled) pairs for each variant of `chain`.
    Lines the original encoding cannot write are passed over: no file in
    that encoding holds them."""
    rng = random.Random(f'{seed}/{chain.name}')
    order = pool[:]
    rng.shuffle(order)
    variants = garble.variants(chain)
    buckets = {v: [] for v in variants}
    for line in order:
        open_variants = [v for v in variants if len(buckets[v]) < count]
        if not open_variants:
            break
        for v in open_variants:
            result = garble.garble(line, chain, v)
            if result is None:
                break
            text, lost = result
            if lost == (v != garble.LOSSLESS):
                buckets[v].append((line, text))
    return buckets


def unencodable(pool, original):
    count = 0
    for line in pool:
        try:
            garble.encode_original(line, original)
        except UnicodeEncodeError:
            count += 1
    return count


def build_mixed(pool, ascii_pool, count, seed, clean_first):
    rng = random.Random(f'{seed}/mixed/{clean_first}')
    records = []
    for i in range(count):
        chain = garble.CHAINS_BY_NAME[MIXED_CHAINS[i % len(MIXED_CHAINS)]]
        clean = rng.choice(pool) if i % 2 == 0 else rng.choice(ascii_pool)
        for _ in range(1000):
            original = rng.choice(pool)
            result = garble.garble(original, chain)
            if result is not None and not result[1] and original != clean:
                break
        else:
            continue
        records.append(garble.mixed_line(clean, original, result[0], clean_first))
    return records


def code_lines(paths):
    lines = []
    for path in paths:
        try:
            with open(path, 'rb') as f:
                text = f.read().decode('utf-8')
        except (OSError, UnicodeDecodeError):
            continue
        lines.extend(line.rstrip('\r') for line in text.split('\n')
                     if line.strip() and not garble.already_garbled(line))
    return lines


def python_sources():
    root = sysconfig.get_paths()['stdlib']
    paths = []
    for folder, subfolders, files in os.walk(root):
        # Test suites hold deliberate mojibake (codec tests); a repair that
        # changed those would be right to, so they say nothing here.
        subfolders[:] = sorted(d for d in subfolders if d not in CODE_SKIP)
        paths.extend(os.path.join(folder, f) for f in sorted(files) if f.endswith('.py'))
    return paths


def sample_code(lines, count, rng):
    """All non-ASCII lines (up to half the sample): those are where a repair
    can go wrong; the rest drawn evenly from all lines."""
    unusual = [line for line in lines if not line.isascii()]
    chosen = rng.sample(unusual, min(len(unusual), count // 2))
    rest = [line for line in lines if line.isascii()]
    chosen += rng.sample(rest, min(len(rest), count - len(chosen)))
    rng.shuffle(chosen)
    return chosen


def mojibake_kanji(pool):
    """The rare kanji (JIS level 2) that UTF-8 read as CP932 writes far more
    often than Japanese text uses them (縺 繧 蜷 ...), most frequent first."""
    garbled, clean = collections.Counter(), collections.Counter()
    for line in pool:
        clean.update(line)
        garbled.update(garble.garble(line, 'utf8-as-cp932', 'dot')[0])

    def rare(ch):
        try:
            code = ch.encode('cp932')
        except UnicodeEncodeError:
            return False
        return len(code) == 2 and code >= b'\x98\x9f'

    return [ch for ch, n in garbled.most_common()
            if n >= 20 and n >= 10 * clean[ch] and rare(ch)
            and unicodedata.name(ch, '').startswith('CJK UNIFIED')]


def rare_kanji_lines(pool, log):
    """The hand-written lines, then the held-out lines that use such kanji."""
    kanji = mojibake_kanji(pool)
    written = read_lines(os.path.join(HERE, 'rare_kanji_lines.txt'))
    text = ''.join(written)
    top = kanji[:50]
    print(f'clean.ja-rare-kanji: the hand-written lines use {sum(ch in text for ch in top)} of the 50 '
          f'rare kanji UTF-8 read as CP932 writes most; missing: '
          + ''.join(ch for ch in top if ch not in text), file=log)
    kanji = set(kanji)
    return written + [line for line in pool if any(ch in kanji for ch in line)]


def clean_sources(pool, log):
    """(language, description, function giving the lines) of each clean file."""
    # The model learns a little of these languages from the training part
    # of their pages: they are measured on the part held out.
    def man(language):
        return text_corpus.man_lines(language, 'held-out')

    def cat(language):
        return text_corpus.catalogue_lines(language, 'held-out')
    sources = [
        ('ja', 'held-out Japanese (manual pages, catalogues)', lambda: pool),
        ('ja-rare-kanji', 'Japanese using the rare kanji mojibake produces, in real words '
         '(hand-written, and the held-out lines that have any)',
         lambda: rare_kanji_lines(pool, log)),
        ('zh_CN', 'Chinese, simplified (manual pages)', lambda: unique_non_ascii(man('zh_CN'))),
        ('zh_TW', 'Chinese, traditional (manual pages)', lambda: unique_non_ascii(man('zh_TW'))),
        ('ko', 'Korean (catalogues)', lambda: unique_non_ascii(cat('ko'))),
        ('ru', 'Russian (manual pages)', lambda: unique_non_ascii(man('ru'))),
        ('el', 'Greek (catalogues)', lambda: unique_non_ascii(cat('el'))),
    ]
    for lang, name in (('de', 'German'), ('fr', 'French'), ('pl', 'Polish'), ('es', 'Spanish'),
                       ('it', 'Italian'), ('pt_BR', 'Portuguese, Brazil')):
        sources.append((lang, f'{name} (manual pages)', lambda lang=lang: unique_non_ascii(man(lang))))
    sources += [
        ('code-c', 'C headers (/usr/include/*.h)',
         lambda: code_lines(sorted(glob.glob('/usr/include/*.h')))),
        ('code-python', "Python's standard library (*.py, test suites left out)",
         lambda: code_lines(python_sources())),
    ]
    return sources


def remove_previous(out):
    """Delete the files an earlier run listed, so none of them lingers
    beside the new ones."""
    path = os.path.join(out, 'manifest.json')
    try:
        with open(path, encoding='utf-8') as f:
            files = json.load(f)['files']
    except (OSError, ValueError, KeyError):
        return
    for entry in files:
        for key in ('input', 'expected'):
            name = os.path.basename(entry.get(key, ''))
            if name and os.path.exists(os.path.join(out, name)):
                os.remove(os.path.join(out, name))
    os.remove(path)


def generate(out, lines=DEFAULT_LINES, seed=DEFAULT_SEED, log=sys.stderr):
    os.makedirs(out, exist_ok=True)
    remove_previous(out)
    started = time.time()
    pool = japanese_pool()
    all_held_out = text_corpus.japanese_lines('held-out')
    ascii_pool = sorted({line for line in all_held_out if line.isascii() and len(line) >= 3})
    entries = []
    left_out = []
    not_encodable = {o: unencodable(pool, o) for o in sorted({c.original for c in garble.CHAINS})}
    print('held-out lines not encodable (passed over): '
          + ', '.join(f'{o} {n} of {len(pool)}' for o, n in not_encodable.items()), file=log)

    for chain in garble.CHAINS:
        buckets = sample_chain(chain, pool, lines, seed)
        for variant, pairs in buckets.items():
            if len(pairs) < min(MIN_LINES, lines):
                left_out.append(f'{chain.name}.{variant} ({len(pairs)} lines)')
                continue
            name = f'{chain.name}.{variant}'
            write_lines(os.path.join(out, name + '.txt'), [g for _, g in pairs])
            write_lines(os.path.join(out, name + '.expected.txt'), [o for o, _ in pairs])
            entries.append({'name': name, 'kind': 'garbled', 'chain': chain.name, 'variant': variant,
                            'lossy': variant != garble.LOSSLESS, 'lines': len(pairs),
                            'markers': sorted(garble.markers(chain, variant)),
                            'input': name + '.txt', 'expected': name + '.expected.txt',
                            'why': chain.why})
        print(f'{chain.name}: ' + ', '.join(f'{v} {len(p)}' for v, p in buckets.items()), file=log)

    for clean_first, order in ((True, 'clean-garbled'), (False, 'garbled-clean')):
        records = build_mixed(pool, ascii_pool, lines, seed, clean_first)
        name = f'mixed.{order}'
        write_lines(os.path.join(out, name + '.txt'), [g for g, _ in records])
        write_lines(os.path.join(out, name + '.expected.txt'), [e for _, e in records])
        entries.append({'name': name, 'kind': 'mixed', 'chain': ' '.join(MIXED_CHAINS),
                        'variant': order, 'lossy': False, 'lines': len(records),
                        'input': name + '.txt', 'expected': name + '.expected.txt'})

    for lang, description, source in clean_sources(pool, log):
        rng = random.Random(f'{seed}/clean/{lang}')
        available = source()
        if lang.startswith('code-'):
            chosen = sample_code(available, lines, rng)
        elif lang == 'ja-rare-kanji':
            chosen = available
        else:
            chosen = rng.sample(available, min(lines, len(available)))
        if not chosen:
            print(f'clean.{lang}: no lines found, left out', file=log)
            continue
        name = f'clean.{lang}'
        write_lines(os.path.join(out, name + '.txt'), chosen)
        entries.append({'name': name, 'kind': 'clean', 'language': lang, 'description': description,
                        'lossy': False, 'lines': len(chosen), 'input': name + '.txt',
                        'expected': name + '.txt'})
        print(f'{name}: {len(chosen)} of {len(available)}', file=log)

    manifest = {'format': FORMAT, 'lines': lines, 'seed': seed, 'pool': len(pool),
                'not_encodable': not_encodable, 'left_out': left_out,
                'seconds': round(time.time() - started, 1), 'files': entries}
    with open(os.path.join(out, 'manifest.json'), 'w', encoding='utf-8') as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    return manifest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--out', required=True, help='folder to write into (created if missing)')
    parser.add_argument('--lines', type=int, default=DEFAULT_LINES,
                        help=f'lines per file at most (default {DEFAULT_LINES})')
    parser.add_argument('--seed', type=int, default=DEFAULT_SEED, help=f'sampling seed (default {DEFAULT_SEED})')
    args = parser.parse_args()
    manifest = generate(args.out, args.lines, args.seed)
    print(f"{len(manifest['files'])} files in {args.out} ({manifest['seconds']} s)", file=sys.stderr)


if __name__ == '__main__':
    main()
