#!/usr/bin/env python3
"""Writes the code page tables of the platform layer from the vendor best-fit files
and from the tables observed of the single-byte pages that have none.

Run from the repository root:

    python3 tables/codepages/gen_codepage_tables.py            # rewrite cpNNN.cpp, codepage_index.cpp
    python3 tables/codepages/gen_codepage_tables.py --check    # exit 1 if a committed file is stale

The input is every bestfit*.txt of ../shared/data/windows-bestfit (or
--data-dir), Microsoft's WindowsBestFit files, and every cpNNN.txt of
../shared/data/windows-observed (or --observed-dir): the 18 single-byte pages
(the OEM pages 437 850 852 866, KOI8-R and KOI8-U, US-ASCII, ISO-8859) as the
Windows conversion calls answer them, in the same layout with one more
section, MBINVALID, the bytes MB_ERR_INVALID_CHARS refuses. A code page in
both would be an error. Each file becomes tables/codepages/cpNNN.cpp holding
one CodePageTable (see codepage_table.h), its banner naming the file it came
from; codepage_index.cpp finds a table by its number. Standard library only.
"""

import argparse
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from generated_files import finish  # noqa: E402
DEFAULT_DATA = os.path.join(os.path.dirname(REPO), "shared", "data", "windows-bestfit")
DEFAULT_OBSERVED = os.path.join(os.path.dirname(REPO), "shared", "data", "windows-observed")
COMMAND = "python3 tables/codepages/gen_codepage_tables.py"
UNMAPPED = 0xFFFF


class ParseError(Exception):
    pass


class CodePage:
    def __init__(self):
        self.number = None
        self.max_char_size = None
        self.default_char = None
        self.unicode_default = None
        self.single = {}        # byte -> unit
        self.lead_ranges = []   # [(first, last)]
        self.pairs = {}         # lead -> {trail -> unit}
        self.wc = {}            # unit -> bytes (high byte: lead)
        self.invalid = None     # bytes MB_ERR_INVALID_CHARS refuses, when the file says


def records(data):
    """Yields (line number, fields) for every line that holds something.

    Lines are split on LF only: the comments are in the code page's own
    encoding, and some of their bytes read as line breaks to other splitters.
    """
    for number, raw in enumerate(data.split(b"\n"), 1):
        text = raw.split(b";", 1)[0].strip()
        if text:
            yield number, text.decode("ascii").split()


def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    cp = CodePage()
    it = records(data)

    def take(count, what, width=2):
        out = []
        for _ in range(count):
            try:
                number, fields = next(it)
            except StopIteration:
                raise ParseError(f"{path}: file ends inside {what}")
            if len(fields) != width:
                raise ParseError(f"{path}:{number}: expected {width} field(s) in {what}")
            out.append(tuple(int(f, 16) for f in fields))
        return out

    for number, fields in it:
        tag = fields[0].upper()
        if tag == "CODEPAGE":
            cp.number = int(fields[1])
        elif tag == "CPINFO":
            cp.max_char_size = int(fields[1])
            cp.default_char = int(fields[2], 16)
            cp.unicode_default = int(fields[3], 16)
        elif tag == "MBTABLE":
            for b, u in take(int(fields[1]), "MBTABLE"):
                cp.single[b] = u
        elif tag == "DBCSRANGE":
            # Each range line is a bare pair; its DBCSTABLEs follow, one per
            # lead byte, and the next range comes after the last of them.
            for _ in range(int(fields[1])):
                (first, last), = take(1, "DBCSRANGE")
                cp.lead_ranges.append((first, last))
                for lead in range(first, last + 1):
                    number, header = next(it)
                    if header[0].upper() != "DBCSTABLE":
                        raise ParseError(f"{path}:{number}: expected DBCSTABLE for lead byte {lead:#x}")
                    cp.pairs[lead] = dict(take(int(header[1]), "DBCSTABLE"))
        elif tag == "MBINVALID":
            cp.invalid = {b for (b,) in take(int(fields[1]), "MBINVALID", 1)}
        elif tag == "WCTABLE":
            for u, b in take(int(fields[1]), "WCTABLE"):
                cp.wc[u] = b
        elif tag == "ENDCODEPAGE":
            break
        else:
            raise ParseError(f"{path}:{number}: unknown tag {fields[0]}")
    validate(path, cp)
    return cp


def validate(path, cp):
    if None in (cp.number, cp.max_char_size, cp.default_char, cp.unicode_default):
        raise ParseError(f"{path}: CODEPAGE or CPINFO missing")
    if len(cp.lead_ranges) > 6:
        raise ParseError(f"{path}: more lead byte ranges than GetCPInfo can report")
    for lead in cp.pairs:
        if lead in cp.single:
            raise ParseError(f"{path}: lead byte {lead:#x} also has a single-byte mapping")
    units = list(cp.single.values()) + [u for row in cp.pairs.values() for u in row.values()]
    if UNMAPPED in units or UNMAPPED in cp.wc.values() or UNMAPPED in cp.wc:
        raise ParseError(f"{path}: a mapping uses {UNMAPPED:#x}, the table's unmapped marker")
    if any(b > 0xFF for b in cp.single) or any(b > 0xFFFF for b in cp.wc.values()):
        raise ParseError(f"{path}: a byte value out of range")
    if cp.invalid is not None and cp.invalid != refused(cp):
        # The conversion calls derive what the strict flag refuses from the
        # table itself (platform/posix/table_codec.h, StrictlyInvalid); a file
        # that says otherwise would need a table of its own for it.
        raise ParseError(f"{path}: MBINVALID {sorted(cp.invalid)} is not what the table implies "
                         f"({sorted(refused(cp))})")


def refused(cp):
    """The single bytes MB_ERR_INVALID_CHARS refuses by the table's own rule:
    unmapped, parked in the private use area, or read as the default
    character without being its encoding."""
    out = set()
    for b in range(256):
        if b in cp.pairs or any(first <= b <= last for first, last in cp.lead_ranges):
            continue
        u = cp.single.get(b)
        if u is None or 0xE000 <= u <= 0xF8FF or (u == cp.unicode_default and cp.wc.get(u) != b):
            out.add(b)
    return out


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def hex_rows(values, width, per_line=16):
    lines = []
    for start in range(0, len(values), per_line):
        chunk = values[start:start + per_line]
        lines.append("    " + ",".join(f"0x{v:0{width}x}" for v in chunk) + ",")
    return "\n".join(lines)


def banner(inputs):
    lines = [
        "// Generated by gen_codepage_tables.py; do not edit. Rebuild with:",
        f"//   {COMMAND}",
        "// from the repository root. Input:",
    ]
    for path in inputs:
        folder = os.path.basename(os.path.dirname(path))
        lines.append(f"//   {folder}/{os.path.basename(path)} (sha256 {sha256(path)[:16]})")
    if any(os.path.basename(os.path.dirname(p)) == "windows-observed" for p in inputs) and len(inputs) == 1:
        lines.append("// What the Windows conversion calls answer for this page (MultiByteToWideChar")
        lines.append("// for each byte, WideCharToMultiByte for each BMP unit), as observed and")
        lines.append("// recorded in ../shared/data/windows-observed (its SOURCES.md says how).")
    return "\n".join(lines) + "\n"


def render(path, cp):
    n = cp.number
    single = [cp.single.get(b, UNMAPPED) for b in range(256)]
    leads = sorted(cp.pairs)
    lead_row = [0] * 256
    pair_values = []
    for row, lead in enumerate(leads, 1):
        lead_row[lead] = row
        table = cp.pairs[lead]
        pair_values.extend(table.get(t, UNMAPPED) for t in range(256))

    blocks = []
    block_of = {}
    index = []
    for hi in range(256):
        block = tuple(cp.wc.get((hi << 8) | lo, UNMAPPED) for lo in range(256))
        if block not in block_of:
            block_of[block] = len(blocks)
            blocks.append(block)
        index.append(block_of[block])

    ranges = [b for pair in cp.lead_ranges for b in pair]
    ranges += [0] * (12 - len(ranges))

    out = [banner([path])]
    out.append('#include "tables/codepages/codepage_table.h"\n')
    out.append("namespace quornel::platform::codepages {\nnamespace {\n")
    out.append(f"constexpr char16_t kSingle[256] = {{\n{hex_rows(single, 4)}\n}};\n")
    out.append(f"constexpr std::uint8_t kLeadRow[256] = {{\n{hex_rows(lead_row, 2)}\n}};\n")
    if pair_values:
        out.append(f"// {len(leads)} lead bytes, 256 trail bytes each.")
        out.append(f"constexpr char16_t kPairs[{len(pair_values)}] = {{\n{hex_rows(pair_values, 4)}\n}};\n")
    else:
        out.append("constexpr char16_t kPairs[1] = {0xffff};  // single-byte: no pairs\n")
    out.append(f"constexpr std::uint16_t kEncodeIndex[256] = {{\n{hex_rows(index, 2)}\n}};\n")
    flat = [v for block in blocks for v in block]
    out.append(f"// {len(blocks)} distinct blocks of 256.")
    out.append(f"constexpr std::uint16_t kEncodeBlocks[{len(flat)}] = {{\n{hex_rows(flat, 4)}\n}};\n")
    out.append("}  // namespace\n")
    out.append(f"extern const CodePageTable kCodePage{n};")
    out.append(f"const CodePageTable kCodePage{n} = {{")
    out.append(f"    {n}, {cp.max_char_size}, 0x{cp.default_char:04x}, 0x{cp.unicode_default:04x},")
    out.append("    {" + ", ".join(f"0x{b:02x}" for b in ranges) + "},")
    out.append("    kSingle, kLeadRow, kPairs, kEncodeIndex, kEncodeBlocks,")
    out.append("};\n")
    out.append("}  // namespace quornel::platform::codepages")
    return "\n".join(out) + "\n"


def render_index(paths, numbers):
    out = [banner(paths)]
    out.append('#include "tables/codepages/codepage_table.h"\n')
    out.append("namespace quornel::platform::codepages {\n")
    for n in numbers:
        out.append(f"extern const CodePageTable kCodePage{n};")
    out.append("")
    out.append("const CodePageTable* FindCodePageTable(unsigned codePage) {")
    out.append("  switch (codePage) {")
    for n in numbers:
        out.append(f"    case {n}: return &kCodePage{n};")
    out.append("    default: return nullptr;")
    out.append("  }")
    out.append("}\n")
    out.append("}  // namespace quornel::platform::codepages")
    return "\n".join(out) + "\n"


def inputs(folder, prefix):
    """The data files of one folder (prefixNNN.txt), by code page number."""
    names = [n for n in os.listdir(folder) if n.startswith(prefix) and n.endswith(".txt")
             and n[len(prefix):-4].isdigit()]
    return sorted((os.path.join(folder, n) for n in names), key=lambda p: int(os.path.basename(p)[len(prefix):-4]))


def build(data_dir, observed_dir):
    """Returns {file name: contents} of every generated file."""
    paths = inputs(data_dir, "bestfit")
    if not paths:
        raise ParseError(f"no bestfit*.txt in {data_dir}")
    observed = inputs(observed_dir, "cp")
    if not observed:
        raise ParseError(f"no cp*.txt in {observed_dir}")
    files = {}
    numbers = []
    for path in paths + observed:
        cp = parse(path)
        prefix = "bestfit" if path in paths else "cp"
        if f"{prefix}{cp.number}.txt" != os.path.basename(path):
            raise ParseError(f"{path}: declares code page {cp.number}")
        if cp.number in numbers:
            raise ParseError(f"{path}: code page {cp.number} has a table already")
        if path in observed and (cp.max_char_size != 1 or cp.invalid is None):
            raise ParseError(f"{path}: an observed table must be single-byte, with MBINVALID")
        numbers.append(cp.number)
        files[f"cp{cp.number}.cpp"] = render(path, cp)
    order = sorted(range(len(numbers)), key=lambda i: numbers[i])
    files["codepage_index.cpp"] = render_index([(paths + observed)[i] for i in order],
                                               [numbers[i] for i in order])
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", default=DEFAULT_DATA, help="directory of bestfit*.txt")
    parser.add_argument("--observed-dir", default=DEFAULT_OBSERVED, help="directory of cpNNN.txt")
    parser.add_argument("--out-dir", default=HERE, help="where the generated sources go")
    parser.add_argument("--check", action="store_true",
                        help="regenerate in memory and exit 1 if any file differs")
    args = parser.parse_args()
    try:
        files = build(args.data_dir, args.observed_dir)
    except (ParseError, OSError, ValueError) as e:
        print(f"gen_codepage_tables: {e}", file=sys.stderr)
        return 2

    return finish(files, args.out_dir, args.check, "gen_codepage_tables", COMMAND)


if __name__ == "__main__":
    sys.exit(main())
