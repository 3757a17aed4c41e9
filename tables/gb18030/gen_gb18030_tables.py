#!/usr/bin/env python3
"""Writes the tables of the GB18030 (54936) and HZ (52936) converters of the web build from the
host's ICU, the converters the native build reads and writes these code pages with.

Run from the repository root:

    python3 tables/gb18030/gen_gb18030_tables.py            # rewrite gb18030_data.h
    python3 tables/gb18030/gen_gb18030_tables.py --check    # exit 1 if it is stale

Both code pages are told as 936 plus a little, so what is written is small:

- GB18030's pairs are 936's but for the few ICU reads otherwise (the euro at A2 E3, the
  characters that left the private use area at A8 BC, A8 BF, A9 89-95, FE 50-9F);
- its four-byte forms of the BMP count through every unit the pairs leave out, in runs of
  consecutive units and pointers (the pointer is the sequence's index from 81 30 81 30): the
  runs are stored, not the units;
- HZ's pairs are 936's rows A1-FD, columns A1-FE, seven bits each; ICU writes for a few code
  points it cannot write nothing at all (default-ignorable ones), and these ranges are stored.

The rest (the four-byte forms of the supplementary planes, counted from 90 30 81 30, and the
bytes that do not decode) follows rules the converters state; the generator checks each of
these assumptions against ICU and stops, naming the first that fails, rather than write a
table that is wrong. tests/platform/chinese_codecs_test.cpp holds the converters to ICU code
point by code point. Inputs: ICU's common library (libicuuc, through ctypes) and
../shared/data/windows-bestfit/bestfit936.txt, read as gen_codepage_tables.py reads it. With
no ICU to load, exits with status 2 and says so. Standard library only.
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "codepages"))
from generated_files import finish  # noqa: E402
from gen_codepage_tables import parse  # noqa: E402

DEFAULT_BESTFIT = os.path.join(os.path.dirname(REPO), "shared", "data", "windows-bestfit",
                               "bestfit936.txt")
COMMAND = "python3 tables/gb18030/gen_gb18030_tables.py"
OUTPUT = "gb18030_data.h"
BMP_POINTERS = 39420          # gb18030_table.h: kBmpPointers
SUPPLEMENTARY_BASE = 189000   # kSupplementaryPointer, 90 30 81 30


class NoIcu(Exception):
    pass


class Mismatch(Exception):
    """ICU does something the converters do not expect."""


class Icu:
    """The few converter calls the generator needs, with ICU's version suffix."""

    def __init__(self):
        name = ctypes.util.find_library("icuuc")
        if name is None:
            raise NoIcu("no libicuuc to load")
        self.lib = ctypes.CDLL(name)
        self.library = name
        self.suffix = next((f"_{v}" for v in range(99, 40, -1)
                            if hasattr(self.lib, f"u_getVersion_{v}")), "")
        version = (ctypes.c_uint8 * 4)()
        self.fn("u_getVersion")(version)
        self.version = ".".join(str(v) for v in version[:2 if version[2] == 0 else 3])
        self.fn("ucnv_open").restype = ctypes.c_void_p
        self.fn("ucnv_toUChars").argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32,
                                             ctypes.c_char_p, ctypes.c_int32,
                                             ctypes.POINTER(ctypes.c_int)]
        self.fn("ucnv_fromUChars").argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32,
                                               ctypes.c_void_p, ctypes.c_int32,
                                               ctypes.POINTER(ctypes.c_int)]
        self.fn("ucnv_fromUnicode").argtypes = [
            ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_char_p,
            ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int8,
            ctypes.POINTER(ctypes.c_int)]
        self.fn("ucnv_reset").argtypes = [ctypes.c_void_p]
        self.fn("ucnv_setSubstChars").argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int8,
                                                  ctypes.POINTER(ctypes.c_int)]

    def fn(self, name):
        return getattr(self.lib, name + self.suffix)

    def open(self, name):
        error = ctypes.c_int(0)
        converter = self.fn("ucnv_open")(name.encode(), ctypes.byref(error))
        if error.value > 0 or not converter:
            raise NoIcu(f"ICU has no converter {name}")
        return converter

    def substitute(self, converter, byte):
        """Has `converter` write `byte` for what it cannot write, as the native build has it."""
        error = ctypes.c_int(0)
        self.fn("ucnv_setSubstChars")(converter, byte, 1, ctypes.byref(error))
        if error.value > 0:
            raise Mismatch(f"ucnv_setSubstChars fails ({error.value})")

    def decode(self, converter, data):
        """The units `data` reads as (ICU's substitute for what does not decode)."""
        self.fn("ucnv_reset")(converter)
        out = (ctypes.c_uint16 * (2 * len(data) + 4))()
        error = ctypes.c_int(0)
        n = self.fn("ucnv_toUChars")(converter, out, len(out), data, len(data), ctypes.byref(error))
        if error.value > 0:
            raise Mismatch(f"ucnv_toUChars fails on {data.hex()} ({error.value})")
        return list(out[:n])

    def encode(self, converter, units):
        """The bytes of `units` (each unmappable code point as ICU's substitute)."""
        self.fn("ucnv_reset")(converter)
        source = (ctypes.c_uint16 * len(units))(*units)
        out = ctypes.create_string_buffer(4 * len(units) + 16)
        error = ctypes.c_int(0)
        n = self.fn("ucnv_fromUChars")(converter, out, len(out), source, len(units),
                                       ctypes.byref(error))
        if error.value > 0:
            raise Mismatch(f"ucnv_fromUChars fails ({error.value})")
        return out.raw[:n]

    def encode_with_offsets(self, converter, units):
        """The bytes of `units` and, for each byte, the index of the unit it was written for."""
        self.fn("ucnv_reset")(converter)
        source = (ctypes.c_uint16 * len(units))(*units)
        size = 8 * len(units) + 16
        out = ctypes.create_string_buffer(size)
        offsets = (ctypes.c_int32 * size)()
        target = ctypes.c_char_p(ctypes.addressof(out))
        begin = ctypes.c_void_p(ctypes.addressof(source))
        error = ctypes.c_int(0)
        self.fn("ucnv_fromUnicode")(converter, ctypes.byref(target),
                                    ctypes.c_char_p(ctypes.addressof(out) + size),
                                    ctypes.byref(begin),
                                    ctypes.c_void_p(ctypes.addressof(source) + 2 * len(units)),
                                    offsets, 1, ctypes.byref(error))
        if error.value > 0:
            raise Mismatch(f"ucnv_fromUnicode fails ({error.value})")
        n = ctypes.cast(target, ctypes.c_void_p).value - ctypes.addressof(out)
        return out.raw[:n], list(offsets[:n])


def utf16(c):
    if c < 0x10000:
        return [c]
    c -= 0x10000
    return [0xD800 | c >> 10, 0xDC00 | c & 0x3FF]


def four_bytes(pointer):
    b4 = pointer % 10
    b3 = pointer // 10 % 126
    b2 = pointer // 1260 % 10
    b1 = pointer // 12600
    return bytes([0x81 + b1, 0x30 + b2, 0x81 + b3, 0x30 + b4])


def pointer_of(seq):
    return (((seq[0] - 0x81) * 10 + seq[1] - 0x30) * 126 + seq[2] - 0x81) * 10 + seq[3] - 0x30


def trails():
    return [t for t in range(0x40, 0xFF) if t != 0x7F]


def check(condition, message):
    if not condition:
        raise Mismatch(message)


def gb18030_tables(icu, cp936):
    """The pairs GB18030 reads otherwise than 936 and the runs of its four-byte BMP forms."""
    gb = icu.open("gb18030")
    for b in range(0x80):
        check(icu.decode(gb, bytes([b])) == [b], f"GB18030 reads {b:02X} as something else")
    for b in (0x80, 0xFF):
        check(icu.decode(gb, bytes([b])) == [0xFFFD], f"GB18030 reads {b:02X} alone")
    overrides = {}
    for lead in range(0x81, 0xFF):
        row = cp936.pairs.get(lead, {})
        for trail in trails():
            units = icu.decode(gb, bytes([lead, trail]))
            check(len(units) == 1 and units[0] != 0xFFFD,
                  f"GB18030's pair {lead:02X} {trail:02X} does not read as one character")
            if row.get(trail) != units[0]:
                overrides[lead << 8 | trail] = units[0]
    pair_of = {}
    for lead in range(0x81, 0xFF):
        for trail in trails():
            bytes_ = lead << 8 | trail
            unit = overrides.get(bytes_, cp936.pairs.get(lead, {}).get(trail))
            check(unit not in pair_of, f"U+{unit:04X} has two pairs in GB18030")
            pair_of[unit] = bytes_
    # The converter writes the pair 936 writes for a unit when GB18030 reads it
    # back as that unit; the units for which it is not so are listed.
    by_unit = {u: b for u, b in pair_of.items() if cp936.wc.get(u) != b}

    # Each four-byte BMP sequence in turn: the units must be consecutive within a run.
    runs = []
    for pointer in range(BMP_POINTERS):
        units = icu.decode(gb, four_bytes(pointer))
        check(len(units) == 1 and 0x80 <= units[0] <= 0xFFFF and not 0xD800 <= units[0] <= 0xDFFF,
              f"GB18030 reads pointer {pointer} as {units}")
        unit = units[0]
        check(unit not in pair_of, f"U+{unit:04X} has both a pair and a four-byte form")
        if runs and runs[-1][1] + runs[-1][2] == unit:
            runs[-1][2] += 1
        else:
            runs.append([pointer, unit, 1])
    for pointer in (BMP_POINTERS, BMP_POINTERS + 1, pointer_of(b"\x84\x39\xfe\x39"),
                    pointer_of(b"\x85\x30\x81\x30"), SUPPLEMENTARY_BASE - 1,
                    SUPPLEMENTARY_BASE + 0x100000, pointer_of(b"\xfe\x39\xfe\x39")):
        check(icu.decode(gb, four_bytes(pointer)) == [0xFFFD], f"pointer {pointer} is assigned")

    # Every unit of the BMP is written in the form read back as itself, and the
    # supplementary planes count on from 90 30 81 30.
    run_of = {}
    for pointer, first, length in runs:
        for k in range(length):
            run_of[first + k] = pointer + k
    bmp = [u for u in range(0x10000) if not 0xD800 <= u <= 0xDFFF]
    written = icu.encode(gb, bmp)
    at = 0
    for u in bmp:
        listed = cp936.wc.get(u, 0)
        if u < 0x80:
            expected = bytes([u])
        elif pair_of.get(u) == listed:
            expected = listed.to_bytes(2, "big")
        elif u in by_unit:
            expected = by_unit[u].to_bytes(2, "big")
        else:
            check(u in run_of, f"U+{u:04X} has no form in GB18030")
            expected = four_bytes(run_of[u])
        check(written[at:at + len(expected)] == expected, f"GB18030 writes U+{u:04X} otherwise")
        at += len(expected)
    supplementary = [unit for c in range(0x10000, 0x110000) for unit in utf16(c)]
    expected = b"".join(four_bytes(SUPPLEMENTARY_BASE + c) for c in range(0x100000))
    check(icu.encode(gb, supplementary) == expected, "GB18030 writes a supplementary plane otherwise")
    for seq in (b"\x90\x30\x81\x30", b"\xe3\x32\x9a\x35"):
        c = pointer_of(seq) - SUPPLEMENTARY_BASE + 0x10000
        check(icu.decode(gb, seq) == utf16(c), f"GB18030 reads {seq.hex()} otherwise")
    return overrides, by_unit, [tuple(r) for r in runs]


def hz_silent(icu, cp936):
    """The ranges of code points ICU's HZ writes nothing for; checks its pairs are 936's."""
    hz = icu.open("HZ")
    for lead in range(0x21, 0x7E):
        row = cp936.pairs.get(lead | 0x80, {})
        data = b"~{" + b"".join(bytes([lead, t]) for t in range(0x21, 0x7F)) + b"~}"
        expected = [row.get(t | 0x80) for t in range(0x21, 0x7F)]
        check(icu.decode(hz, data) == expected, f"HZ reads row {lead:02X} otherwise than 936")

    def writes(u):
        bytes_ = cp936.wc.get(u, 0)
        lead, trail = bytes_ >> 8, bytes_ & 0xFF
        if 0xA1 <= lead <= 0xFD and 0xA1 <= trail <= 0xFE and cp936.pairs[lead].get(trail) == u:
            return bytes([lead & 0x7F, trail & 0x7F])
        return None

    # What ICU writes for each code point: its pair (after an escape), '?'
    # (after one), or nothing.
    icu.substitute(hz, b"?")
    points = [c for c in range(0x80, 0x110000) if not 0xD800 <= c <= 0xDFFF]
    units = []
    starts = []
    for c in points:
        starts.append(len(units))
        units.extend(utf16(c))
    data, offsets = icu.encode_with_offsets(hz, units)
    written = {}
    for byte, offset in zip(data, offsets):
        written.setdefault(offset, bytearray()).append(byte)
    silent = []
    for c, start in zip(points, starts):
        out = bytes(written.get(start, b""))
        pair = writes(c)
        if pair is not None:
            check(out.endswith(pair), f"HZ writes U+{c:04X} otherwise than 936")
            continue
        if out:
            check(out.endswith(b"?"), f"HZ writes U+{c:04X} as {out!r}")
            continue
        if silent and silent[-1][1] == c - 1:
            silent[-1][1] = c
        else:
            silent.append([c, c])
    return [tuple(r) for r in silent]


def render(icu, bestfit, overrides, by_unit, runs, silent):
    with open(bestfit, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    lines = [
        f"// Generated by gen_gb18030_tables.py; do not edit. Rebuild with:",
        f"//   {COMMAND}",
        "// from the repository root. Inputs:",
        f"//   ICU {icu.version}'s converters gb18030 and HZ ({icu.library})",
        f"//   windows-bestfit/bestfit936.txt (sha256 {digest})",
        "// The layout is gb18030_table.h's.",
        "#pragma once",
        "",
        '#include "tables/gb18030/gb18030_table.h"',
        "",
        "namespace quornel::platform::gb18030 {",
        "",
        f'inline constexpr char kIcuVersion[] = "{icu.version}";',
        "",
        f"// The {len(overrides)} pairs GB18030 reads otherwise than 936, by bytes.",
        "inline constexpr PairOverride kPairOverrides[] = {",
    ]

    def rows(items, per_line):
        for i in range(0, len(items), per_line):
            lines.append("    " + " ".join(items[i:i + per_line]))

    rows([f"{{0x{b:04X}, 0x{u:04X}}}," for b, u in sorted(overrides.items())], 6)
    lines += [
        "};",
        "",
        f"// The {len(by_unit)} units whose pair is not the one 936 writes for them, by unit.",
        "inline constexpr PairOverride kPairsByUnit[] = {",
    ]
    rows([f"{{0x{b:04X}, 0x{u:04X}}}," for u, b in sorted(by_unit.items())], 6)
    lines += [
        "};",
        "",
        f"// The {len(runs)} runs of the four-byte forms of the BMP, by pointer.",
        "inline constexpr FourByteRun kRunsByPointer[] = {",
    ]
    rows([f"{{{p}, 0x{u:04X}, {n}}}," for p, u, n in runs], 5)
    lines += ["};", "", "// The same, by unit.", "inline constexpr FourByteRun kRunsByUnit[] = {"]
    rows([f"{{{p}, 0x{u:04X}, {n}}}," for p, u, n in sorted(runs, key=lambda r: r[1])], 5)
    lines += [
        "};",
        "",
        "// The code points HZ writes nothing for, though it cannot write them.",
        "inline constexpr CodePointRange kHzSilent[] = {",
    ]
    rows([f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in silent], 6)
    lines += ["};", "", "}  // namespace quornel::platform::gb18030", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bestfit", default=DEFAULT_BESTFIT, help="the path of bestfit936.txt")
    parser.add_argument("--out-dir", default=HERE, help="where the generated header goes")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 if the committed header is stale")
    args = parser.parse_args()
    try:
        icu = Icu()
        cp936 = parse(args.bestfit)
        overrides, by_unit, runs = gb18030_tables(icu, cp936)
        silent = hz_silent(icu, cp936)
    except NoIcu as e:
        print(f"gen_gb18030_tables.py: {e}", file=sys.stderr)
        return 2
    except Mismatch as e:
        print(f"gen_gb18030_tables.py: the converters' rules do not hold: {e}", file=sys.stderr)
        return 1
    text = render(icu, args.bestfit, overrides, by_unit, runs, silent)
    return finish({OUTPUT: text}, args.out_dir, args.check, "gen_gb18030_tables.py", COMMAND)


if __name__ == "__main__":
    sys.exit(main())
