#!/usr/bin/env python3
"""Writes the East Asian width and combining tables of TextUnits from the Unicode 5.1.0 files.

Run from the repository root:

    python3 tables/unicode/gen_unicode_tables.py            # rewrite the generated files
    python3 tables/unicode/gen_unicode_tables.py --check    # exit 1 if a committed file is stale

The inputs are EastAsianWidth.txt and UnicodeData.txt of ../shared/data/ucd-5.1.0
(or --data-dir). The output, in tables/unicode/:

    char_property_tables.h      the joined range lists and the shape of the lookups
    east_asian_width_table.cpp  the two-level width lookup
    combining_table.cpp         the two-level combining bit set

Standard library only.
"""

import argparse
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from generated_files import write_or_check  # noqa: E402  (tables/generated_files.py)
DEFAULT_DATA = os.path.join(os.path.dirname(REPO), "shared", "data", "ucd-5.1.0")
COMMAND = "python3 tables/unicode/gen_unicode_tables.py"
WIDTH_FILE = "EastAsianWidth.txt"
UNICODE_DATA_FILE = "UnicodeData.txt"
CODE_POINTS = 0x110000

# The width classes as the tables number them: the enum WidthClass of the
# generated header. The tables own these ordinals; the library reading them
# checks that its TEastAsianWidth uses the same ones.
WIDTH_CLASSES = {"N": 0, "F": 1, "H": 2, "W": 3, "Na": 4, "A": 5}
WIDTH_NAMES = ["kNeutral", "kFullwidth", "kHalfwidth", "kWide", "kNarrow", "kAmbiguous"]
NEUTRAL = WIDTH_CLASSES["N"]

# The file lists the private-use planes 15 and 16 as A. A terminal gives those
# code points no second column, and the table stops at plane 14 anyway, so
# they are left Neutral. The BMP private-use area keeps its A.
PRIVATE_USE_PLANES = [(0xF0000, 0xFFFFD), (0x100000, 0x10FFFD)]
# Planes 2 and 3 are Wide whole, reserved code points included, so that an
# ideograph assigned later is two columns already. The 5.1.0 file lists them
# so itself (its <reserved> ranges are W); this is checked, not imposed.
WIDE_PLANES = [(0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]

COMBINING_CATEGORIES = {"Mn", "Mc", "Me"}
# Kannada vowel signs I and E are Mn, yet alone among the nonspacing marks
# their bidirectional class is L, not NSM: they are drawn fused into the
# consonant's glyph like spacing letters, and this library counts them as bases.
KANNADA_BASES = [0x0CBF, 0x0CC6]

# Code points per block of the two-level lookups. 256 gives the smallest
# table (32 distinct width blocks) while keeping stage 1 one byte wide.
BLOCK_SHIFT = 8
BLOCK = 1 << BLOCK_SHIFT


class ParseError(Exception):
    pass


def code_point_range(field, where):
    first, dots, last = field.partition("..")
    try:
        lo = int(first, 16)
        hi = int(last, 16) if dots else lo
    except ValueError:
        raise ParseError(f"{where}: bad code point field {field!r}")
    if lo > hi or hi >= CODE_POINTS:
        raise ParseError(f"{where}: bad range {field!r}")
    return lo, hi


def read_widths(path):
    """The width ordinal of every code point, as the file lists it (unlisted: N)."""
    widths = bytearray(CODE_POINTS)
    listed = bytearray(CODE_POINTS)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            fields = [x.strip() for x in data.split(";")]
            where = f"{path}:{number}"
            if len(fields) != 2:
                raise ParseError(f"{where}: expected two fields")
            if fields[1] not in WIDTH_CLASSES:
                raise ParseError(f"{where}: unknown width class {fields[1]!r}")
            lo, hi = code_point_range(fields[0], where)
            if any(listed[lo:hi + 1]):
                raise ParseError(f"{where}: {fields[0]} is listed twice")
            listed[lo:hi + 1] = b"\x01" * (hi - lo + 1)
            widths[lo:hi + 1] = bytes([WIDTH_CLASSES[fields[1]]]) * (hi - lo + 1)
    return widths


def apply_width_rules(widths):
    ambiguous = WIDTH_CLASSES["A"]
    for lo, hi in PRIVATE_USE_PLANES:
        if any(w != ambiguous for w in widths[lo:hi + 1]):
            raise ParseError(f"U+{lo:04X}..U+{hi:04X} is no longer listed as A; review the rule")
        widths[lo:hi + 1] = bytes(hi - lo + 1)
    wide = WIDTH_CLASSES["W"]
    for lo, hi in WIDE_PLANES:
        if any(w != wide for w in widths[lo:hi + 1]):
            raise ParseError(f"U+{lo:04X}..U+{hi:04X} is not Wide whole in the width file")


def read_combining(path):
    """True for every code point whose general category is Mn, Mc or Me."""
    combining = bytearray(CODE_POINTS)
    first = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            fields = line.split(";")
            where = f"{path}:{number}"
            if len(fields) != 15:
                raise ParseError(f"{where}: expected 15 fields")
            cp, _ = code_point_range(fields[0], where)
            name, category = fields[1], fields[2]
            # Big blocks (ideographs, Hangul syllables, private use) are one
            # <..., First> line and one <..., Last> line.
            if name.endswith(", First>"):
                if first is not None:
                    raise ParseError(f"{where}: First inside a First/Last pair")
                first = (cp, category)
                continue
            lo = cp
            if name.endswith(", Last>"):
                if first is None or first[1] != category:
                    raise ParseError(f"{where}: Last without its First")
                lo = first[0]
                first = None
            elif first is not None:
                raise ParseError(f"{where}: First without its Last")
            if category in COMBINING_CATEGORIES:
                combining[lo:cp + 1] = b"\x01" * (cp - lo + 1)
    for cp in KANNADA_BASES:
        if not combining[cp]:
            raise ParseError(f"U+{cp:04X} is no longer a combining mark; review the exception")
        combining[cp] = 0
    return combining


def runs(values, default):
    """(first, last, value) of every run of one value other than `default`."""
    out = []
    start = None
    for cp in range(len(values) + 1):
        v = values[cp] if cp < len(values) else default
        if start is not None and v != values[start]:
            out.append((start, cp - 1, values[start]))
            start = None
        if start is None and v != default:
            start = cp
    return out


def two_level(values, end):
    """Stage 1 (block number per BLOCK code points) and the distinct blocks, below `end`."""
    blocks = []
    block_of = {}
    index = []
    for start in range(0, end, BLOCK):
        block = bytes(values[start:start + BLOCK])
        if block not in block_of:
            block_of[block] = len(blocks)
            blocks.append(block)
        index.append(block_of[block])
    if len(blocks) > 256:
        raise ParseError("more than 256 distinct blocks: stage 1 no longer fits a byte")
    return index, blocks


def table_end(ranges):
    """The first code point past the block that holds the last listed one."""
    return ((ranges[-1][1] >> BLOCK_SHIFT) + 1) << BLOCK_SHIFT


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def banner(inputs):
    lines = [
        "// Generated by gen_unicode_tables.py; do not edit. Rebuild with:",
        f"//   {COMMAND}",
        "// from the repository root. Input:",
    ]
    for path in inputs:
        lines.append(f"//   ucd-5.1.0/{os.path.basename(path)} (sha256 {sha256(path)[:16]})")
    return "\n".join(lines) + "\n"


def rows(values, fmt, per_line):
    lines = []
    for start in range(0, len(values), per_line):
        lines.append("    " + ",".join(fmt(v) for v in values[start:start + per_line]) + ",")
    return "\n".join(lines)


def render_header(inputs, width_ranges, width_end, width_blocks, comb_ranges, comb_end, comb_blocks):
    out = [banner(inputs)]
    out.append("#pragma once\n")
    out.append("#include <cstdint>\n")
    out.append("namespace textunits::tables {\n")
    out.append("// The East Asian width classes, numbered as the width lookup stores them.")
    out.append("enum class WidthClass : std::uint8_t {")
    classes = sorted(WIDTH_CLASSES.items(), key=lambda item: item[1])
    entries = [f"{WIDTH_NAMES[ordinal]} = {ordinal}," for _, ordinal in classes]
    column = max(len(e) for e in entries) + 2
    for entry, (name, _) in zip(entries, classes):
        out.append(f"  {entry:<{column}}// {name}")
    out.append("};\n")
    out.append("// What a code point's bit in kCombiningBits says.")
    out.append("enum class CombiningBit : std::uint8_t { kBase = 0, kCombining = 1 };\n")
    out.append("struct WidthRange {\n  std::uint32_t first;\n  std::uint32_t last;\n"
               "  WidthClass width;\n};\n")
    out.append("struct CodePointRange {\n  std::uint32_t first;\n  std::uint32_t last;\n};\n")
    out.append("// Every code point not WidthClass::kNeutral, adjacent ranges of one class")
    out.append("// joined; sorted and disjoint. The plain form of the width table.")
    out.append(f"inline constexpr WidthRange kWidthRanges[{len(width_ranges)}] = {{")
    for lo, hi, w in width_ranges:
        out.append(f"    {{0x{lo:05X}, 0x{hi:05X}, WidthClass::{WIDTH_NAMES[w]}}},")
    out.append("};\n")
    out.append("// Every combining code point, adjacent ones joined; sorted and disjoint.")
    out.append(f"inline constexpr CodePointRange kCombiningRanges[{len(comb_ranges)}] = {{")
    for lo, hi, _ in comb_ranges:
        out.append(f"    {{0x{lo:05X}, 0x{hi:05X}}},")
    out.append("};\n")
    out.append("// The fast lookups: code point c below the table's end is in block")
    out.append(f"// stage1[c >> {BLOCK_SHIFT}], at offset c & 0x{BLOCK - 1:X}; identical blocks are stored once.")
    out.append("// Everything from the end on takes the default class.")
    out.append(f"inline constexpr unsigned kBlockShift = {BLOCK_SHIFT};")
    out.append(f"inline constexpr std::uint32_t kWidthTableEnd = 0x{width_end:05X};")
    out.append(f"inline constexpr std::uint32_t kCombiningTableEnd = 0x{comb_end:05X};\n")
    out.append("// One WidthClass ordinal per byte: unpacked, because the lookup runs once")
    out.append("// per code point in the display-width loops and a nibble would cost a shift")
    out.append("// and a mask there, to save 4 KB.")
    out.append(f"extern const std::uint8_t kWidthStage1[{width_end >> BLOCK_SHIFT}];")
    out.append(f"extern const std::uint8_t kWidthBlocks[{len(width_blocks) * BLOCK}];  "
               f"// {len(width_blocks)} blocks\n")
    words = BLOCK // 64
    out.append(f"// One bit per code point, {words} words of 64 per block; bit c & 63 of word")
    out.append(f"// block * {words} + ((c >> 6) & {words - 1}).")
    out.append(f"extern const std::uint8_t kCombiningStage1[{comb_end >> BLOCK_SHIFT}];")
    out.append(f"extern const std::uint64_t kCombiningBits[{len(comb_blocks) * words}];  "
               f"// {len(comb_blocks)} blocks\n")
    out.append("}  // namespace textunits::tables")
    return "\n".join(out) + "\n"


def render_width(inputs, index, blocks):
    out = [banner(inputs)]
    out.append('#include "tables/unicode/char_property_tables.h"\n')
    out.append("namespace textunits::tables {\n")
    out.append(f"const std::uint8_t kWidthStage1[{len(index)}] = {{")
    out.append(rows(index, str, 32))
    out.append("};\n")
    out.append(f"const std::uint8_t kWidthBlocks[{len(blocks) * BLOCK}] = {{")
    for n, block in enumerate(blocks):
        out.append(f"    // {n}")
        out.append(rows(list(block), str, 64))
    out.append("};\n")
    out.append("}  // namespace textunits::tables")
    return "\n".join(out) + "\n"


def render_combining(inputs, index, blocks):
    words = []
    for block in blocks:
        for w in range(BLOCK // 64):
            bits = 0
            for k in range(64):
                if block[w * 64 + k]:
                    bits |= 1 << k
            words.append(bits)
    out = [banner(inputs)]
    out.append('#include "tables/unicode/char_property_tables.h"\n')
    out.append("namespace textunits::tables {\n")
    out.append(f"const std::uint8_t kCombiningStage1[{len(index)}] = {{")
    out.append(rows(index, str, 32))
    out.append("};\n")
    out.append(f"const std::uint64_t kCombiningBits[{len(words)}] = {{")
    out.append(rows(words, lambda v: f"0x{v:016x}", 4))
    out.append("};\n")
    out.append("}  // namespace textunits::tables")
    return "\n".join(out) + "\n"


def build(data_dir):
    """Returns ({file name: contents}, [report lines])."""
    width_path = os.path.join(data_dir, WIDTH_FILE)
    data_path = os.path.join(data_dir, UNICODE_DATA_FILE)

    widths = read_widths(width_path)
    apply_width_rules(widths)
    width_ranges = runs(widths, NEUTRAL)
    width_end = table_end(width_ranges)
    width_index, width_blocks = two_level(widths, width_end)

    combining = read_combining(data_path)
    comb_ranges = runs(combining, 0)
    comb_end = table_end(comb_ranges)
    comb_index, comb_blocks = two_level(combining, comb_end)

    report = [f"width: {len(width_ranges)} ranges not {WIDTH_NAMES[NEUTRAL]}"]
    for name, ordinal in sorted(WIDTH_CLASSES.items(), key=lambda item: item[1]):
        if ordinal != NEUTRAL:
            count = sum(hi - lo + 1 for lo, hi, w in width_ranges if w == ordinal)
            report.append(f"  {WIDTH_NAMES[ordinal]:<11} {count:>7} code points")
    report.append(f"  lookup below U+{width_end:05X}: stage 1 {len(width_index)} bytes, "
                  f"{len(width_blocks)} blocks of {BLOCK} bytes")
    comb_count = sum(hi - lo + 1 for lo, hi, _ in comb_ranges)
    report.append(f"combining: {len(comb_ranges)} ranges, {comb_count} code points")
    report.append(f"  lookup below U+{comb_end:05X}: stage 1 {len(comb_index)} bytes, "
                  f"{len(comb_blocks)} blocks of {BLOCK // 8} bytes")

    files = {
        "char_property_tables.h": render_header([width_path, data_path], width_ranges, width_end,
                                                width_blocks, comb_ranges, comb_end, comb_blocks),
        "east_asian_width_table.cpp": render_width([width_path], width_index, width_blocks),
        "combining_table.cpp": render_combining([data_path], comb_index, comb_blocks),
    }
    return files, report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", default=DEFAULT_DATA,
                        help=f"directory of {WIDTH_FILE} and {UNICODE_DATA_FILE}")
    parser.add_argument("--out-dir", default=HERE, help="where the generated sources go")
    parser.add_argument("--check", action="store_true",
                        help="regenerate in memory and exit 1 if any file differs")
    args = parser.parse_args()
    try:
        files, report = build(args.data_dir)
    except (ParseError, OSError, ValueError, UnicodeDecodeError) as e:
        print(f"gen_unicode_tables: {e}", file=sys.stderr)
        return 2

    stale = write_or_check(files, args.out_dir, args.check, "gen_unicode_tables", COMMAND)
    if args.check:
        return 1 if stale else 0
    print("\n".join(report))
    for name in stale:
        print(f"wrote {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
