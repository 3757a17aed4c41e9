#!/usr/bin/env python3
"""Makes the context numbers of a help file that chmcmd 3.2 compiled open
their pages.

Run by the build after chmcmd (resources/chm/CMakeLists.txt):

    python3 resources/chm/fix_chm_contexts.py PROJECT.hhp FILE.chm

The viewer opens a context number through two internal files: #IVB pairs each
number with an offset into #STRINGS, where the topic's path inside the help
file begins. chmcmd 3.2 writes there the absolute path of the page on the
build machine ("/home/me/build/chm/305.ja.html"), so on Windows the viewer
looks for a page that is not in the file and shows an error instead. Both
internal files are LZX-compressed and cannot be edited in place; but the page's
own name is the tail of that path, so this script writes a new #IVB whose
offsets point at the tail ("305.ja.html"), stores it uncompressed (content
section 0) at the end of the file, and points the directory entry /#IVB at it.
The old #IVB stays in the compressed section, unreferenced.

The offsets are those chmcmd 3.2 gives: #STRINGS starts with a zero byte, and
before any title it holds one zero-terminated path per context, in the order
of the project's [FILES] section, the same path only once. The script
refuses a help file from another compiler version; the test
tests/chm/check_chm.py reads the result back with an independent reader.

Standard library only.
"""

import argparse
import os
import re
import struct
import sys

QUICKREF_EVERY = 5  # chmcmd keeps the offset of every fifth entry at the chunk's end
PMGL_HEADER = 0x14


class ChmError(Exception):
    pass


# --- The project: which pages carry which context numbers ---------------------------

def hhp_sections(path):
    sections = {}
    current = None
    with open(path, encoding="cp932") as f:
        for line in f.read().splitlines():
            line = line.split(";", 1)[0].strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1].upper(), [])
            elif line and current is not None:
                current.append(line)
    return sections


def defines(lines, directory):
    numbers = {}
    for line in lines:
        include = re.match(r"#include\s+(\S+)", line, re.IGNORECASE)
        if include:
            with open(os.path.join(directory, include[1]), encoding="ascii") as f:
                numbers.update(defines(f.read().splitlines(), directory))
            continue
        define = re.match(r"#define\s+(\S+)\s+(\d+)", line.strip(), re.IGNORECASE)
        if define:
            numbers[define[1].upper()] = int(define[2])
    return numbers


def context_pages(hhp):
    """[(context number, page)] in the order chmcmd adds them to #STRINGS."""
    sections = hhp_sections(hhp)
    numbers = defines(sections.get("MAP", []), os.path.dirname(hhp))
    page_numbers = {}
    for line in sections.get("ALIAS", []):
        name, _, page = line.partition("=")
        if name.strip().upper() in numbers:
            page_numbers[page.strip().replace("\\", "/").upper()] = numbers[name.strip().upper()]
    result = []
    for page in sections.get("FILES", []):
        page = page.replace("\\", "/")
        if page.upper() in page_numbers:
            result.append((page_numbers[page.upper()], page))
    return result


# --- The container: ITSF header, one PMGL directory chunk, content section 0 --------

def read_encint(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def encint(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def read_entries(chunk):
    count = struct.unpack_from("<H", chunk, len(chunk) - 2)[0]
    entries = []
    pos = PMGL_HEADER
    for _ in range(count):
        length, pos = read_encint(chunk, pos)
        name = chunk[pos:pos + length].decode("utf-8")
        pos += length
        section, pos = read_encint(chunk, pos)
        offset, pos = read_encint(chunk, pos)
        size, pos = read_encint(chunk, pos)
        entries.append([name, section, offset, size])
    return entries


def write_chunk(header, entries, size):
    body = b""
    quickrefs = []
    for index, (name, section, offset, length) in enumerate(entries, start=1):
        raw = name.encode("utf-8")
        entry = encint(len(raw)) + raw + encint(section) + encint(offset) + encint(length)
        if index % QUICKREF_EVERY == 0:
            quickrefs.append(len(body))
        body += entry
    tail = b"".join(struct.pack("<H", q) for q in reversed(quickrefs))
    tail += struct.pack("<H", len(entries))
    free = size - PMGL_HEADER - len(body)
    if free < len(tail):
        raise ChmError("the directory chunk has no room left for the new entry")
    return (header[:4] + struct.pack("<I", free) + header[8:PMGL_HEADER] + body +
            bytes(free - len(tail)) + tail)


def fix(chm, hhp):
    data = bytearray(chm)
    if data[:4] != b"ITSF" or struct.unpack_from("<I", data, 4)[0] != 3:
        raise ChmError("not an ITSF version 3 file")
    section0_header = struct.unpack_from("<Q", data, 0x38)[0]
    directory = struct.unpack_from("<Q", data, 0x48)[0]
    content = struct.unpack_from("<Q", data, 0x58)[0]
    if data[directory:directory + 4] != b"ITSP":
        raise ChmError("no ITSP directory")
    chunk_size, _density, depth = struct.unpack_from("<IIi", data, directory + 0x10)
    first, last = struct.unpack_from("<ii", data, directory + 0x20)
    header_size = struct.unpack_from("<I", data, directory + 0x08)[0]
    if depth != 1 or first != last:
        raise ChmError("more than one directory chunk; this help file is too big for the fix")
    start = directory + header_size + first * chunk_size
    chunk = bytes(data[start:start + chunk_size])
    entries = read_entries(chunk)
    by_name = {e[0]: e for e in entries}

    readme = by_name.get("/_#_README_#_")
    if readme is None or readme[1] != 0:
        raise ChmError("not made by chmcmd")
    note = bytes(data[content + readme[2]:content + readme[2] + readme[3]])
    if b"chm package 3.2." not in note:
        raise ChmError("made by a chmcmd other than 3.2, whose context paths this fix "
                       "does not know: " + note.decode("latin-1").strip())
    if "/#IVB" not in by_name:
        raise ChmError("no context map (#IVB): the project maps no context")
    if by_name["/#IVB"][1] == 0:
        raise ChmError("its context map is already rewritten")

    base = os.fsencode(os.path.dirname(os.path.abspath(hhp))) + b"/"
    offsets = {}
    position = 1
    pairs = []
    for number, page in context_pages(hhp):
        written = base + page.encode("utf-8")
        if written not in offsets:
            offsets[written] = position
            position += len(written) + 1
        if "/" + page not in by_name:
            raise ChmError(f"context {number}: page {page} is not in the help file")
        pairs.append((number, offsets[written] + len(base)))
    if position > 0x1000:
        raise ChmError("the context paths fill more than one #STRINGS block")
    if not pairs:
        raise ChmError("the project maps no context")

    ivb = struct.pack("<I", 8 * len(pairs)) + b"".join(struct.pack("<II", n, o) for n, o in pairs)
    by_name["/#IVB"][1:] = [0, len(data) - content, len(ivb)]
    data[start:start + chunk_size] = write_chunk(chunk, entries, chunk_size)
    data += ivb
    struct.pack_into("<Q", data, section0_header + 8, len(data))
    return bytes(data), pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("hhp", help="the project chmcmd compiled")
    parser.add_argument("chm", help="the help file it wrote, rewritten in place")
    args = parser.parse_args()
    with open(args.chm, "rb") as f:
        chm = f.read()
    try:
        fixed, _ = fix(chm, args.hhp)
    except ChmError as e:
        print(f"{args.chm}: {e}", file=sys.stderr)
        return 1
    with open(args.chm + ".tmp", "wb") as f:
        f.write(fixed)
    os.replace(args.chm + ".tmp", args.chm)
    return 0


if __name__ == "__main__":
    sys.exit(main())
