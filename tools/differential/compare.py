#!/usr/bin/env python3
"""Compares the result files of two builds of the differential program.

    compare.py LINUX.txt WINDOWS.txt KNOWN_DIFFERENCES.txt --build windows-x64
               [--report FILE]

Each result file holds lines "entry<TAB>key<TAB>value" in the same order. Block
values (keys with "block=" or "prefix=") hold 256 space-separated tokens with
runs written "token*count"; they are compared token by token, so that every
difference names its character (or byte sequence).

Results of a code page are compared only when both builds accept it ("valid"
lines). Every difference is matched against the reviewed allow-list; the first
entry whose pattern matches gives its cause and verdict. The exit status is 1
when a difference matches no entry (or the files do not line up), else 0.
"""

import argparse
import collections
import re
import sys

CODE_PAGE_IN_KEY = re.compile(r"\b(?:cp|to)=(\d+)\b")
EXAMPLES_SHOWN = 3


def read_results(path):
    results = collections.OrderedDict()
    with open(path, encoding="ascii", errors="replace") as f:
        for number, line in enumerate(f, 1):
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                raise SystemExit(f"{path}:{number}: not entry<TAB>key<TAB>value")
            results[(parts[0], parts[1])] = parts[2]
    return results


def expand(value):
    tokens = []
    for token in value.split(" "):
        text, star, count = token.rpartition("*")
        if star and count.isdigit():
            tokens.extend([text] * int(count))
        else:
            tokens.append(token)
    return tokens


def item_names(key):
    """The names of the 256 items of a block line."""
    block = re.search(r"\bblock=([0-9A-F]+)\b", key)
    if block:
        high = int(block.group(1), 16)
        return [f"U+{high << 8 | low:04X}" for low in range(256)]
    prefix = re.search(r"\bprefix=(-|[0-9A-F]+)(?!\S)", key)
    start = "" if prefix.group(1) == "-" else prefix.group(1)
    return [f"bytes={start}{low:02X}" for low in range(256)]


class AllowList:
    """Blocks of "field: value" lines, each opened by "[id]":

        [wine-utf8-cut-sequence-at-end]
        match: ^decode\\.\\S+ cp=65001 .*
        builds: windows-x64 windows-x86      (optional; default all)
        cause: what makes the two builds differ
        verdict: wine-deviation | ours-wrong-open | unicode-version
        evidence: why the verdict holds (optional)

    A line that starts with white space continues the field above it (a
    pattern without a space between the pieces).
    """

    FIELDS = {"match", "builds", "cause", "verdict", "evidence"}

    def __init__(self, path):
        self.entries = []
        entry = None
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                if line.startswith("["):
                    entry = {"id": line.strip("[] "), "line": number}
                    self.entries.append(entry)
                    continue
                if line.startswith((" ", "\t")) and entry is not None and "last" in entry:
                    # A continuation line; a pattern goes on without a space.
                    joiner = "" if entry["last"] == "match" else " "
                    entry[entry["last"]] += joiner + line.strip()
                    continue
                field, _, value = line.partition(":")
                field = field.strip()
                if entry is None or field not in self.FIELDS:
                    raise SystemExit(f"{path}:{number}: expected [id] or one of {sorted(self.FIELDS)}")
                entry[field] = value.strip()
                entry["last"] = field
        for entry in self.entries:
            for needed in ("match", "cause", "verdict"):
                if needed not in entry:
                    raise SystemExit(f"{path}:{entry['line']}: entry [{entry['id']}] has no {needed}")
            entry["pattern"] = re.compile(entry["match"])

    def classify(self, text, build):
        for entry in self.entries:
            builds = entry.get("builds")
            if builds and build not in builds.split():
                continue
            if entry["pattern"].search(text):
                return entry
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux")
    parser.add_argument("windows")
    parser.add_argument("known")
    parser.add_argument("--build", required=True)
    parser.add_argument("--report")
    args = parser.parse_args()

    linux = read_results(args.linux)
    windows = read_results(args.windows)
    allow = AllowList(args.known)

    def valid(results):
        return {int(k[1][3:]) for k, v in results.items() if k[0] == "valid" and v == "yes"}

    valid_linux, valid_windows = valid(linux), valid(windows)
    both = valid_linux & valid_windows

    compared = collections.Counter()  # entry -> items compared
    excluded = 0
    differences = []  # (entry, text)
    structural = []

    for key in linux.keys() | windows.keys():
        entry, name = key
        if entry == "valid":
            continue
        pages = [int(n) for n in CODE_PAGE_IN_KEY.findall(name)]
        if any(page not in both for page in pages):
            excluded += 1
            continue
        if key not in linux or key not in windows:
            side = "linux" if key in linux else "windows"
            structural.append(f"{entry} {name}: only in the {side} results")
            continue
        a, b = linux[key], windows[key]
        if "block=" in name or "prefix=" in name:
            ta, tb = expand(a), expand(b)
            if len(ta) != len(tb):
                structural.append(f"{entry} {name}: {len(ta)} items against {len(tb)}")
                continue
            compared[entry] += len(ta)
            if a != b:
                names = item_names(name)
                for i, (x, y) in enumerate(zip(ta, tb)):
                    if x != y:
                        differences.append((entry, f"{entry} {name} {names[i]} linux={x} windows={y}"))
        else:
            compared[entry] += 1
            if a != b:
                differences.append((entry, f"{entry} {name} linux={a} windows={b}"))

    differences.sort(key=lambda d: d[1])

    groups = collections.OrderedDict()
    unexplained = []
    for entry, text in differences:
        known = allow.classify(text, args.build)
        if known is None:
            unexplained.append(text)
        else:
            groups.setdefault(known["id"], []).append(text)

    settings = {k[1]: v for k, v in linux.items() if k[0] == "settings"}
    print(f"== differential: Linux (default) against {args.build} under Wine ==")
    print("inputs:")
    corpus = linux.get(("inputs", "corpus-lines"), "?")
    print(f"  corpus: {corpus} lines (the bundled sample's lines and the sample whole, then the generated lines)")
    print("  every BMP unit alone (filters 0-8, UTF16ToAnsi, ConvertUnicodeToMultiByte), every byte,"
          " every lead byte with every trail byte, longer forms of UTF-8, EUC-JP and GB18030, ill-formed"
          " UTF-16 and byte sequences, pseudo-random byte strings per code page")
    print(f"  settings (Linux): ACP {settings.get('GetACP')}, OEMCP {settings.get('GetOEMCP')},"
          f" LCID {settings.get('GetUserDefaultLCID')}")
    print(f"  code pages compared ({len(both)}): {' '.join(str(p) for p in sorted(both))}")
    only_linux = sorted(valid_linux - valid_windows)
    only_windows = sorted(valid_windows - valid_linux)
    if only_linux:
        print(f"  accepted by Linux only, left out: {' '.join(map(str, only_linux))}")
    if only_windows:
        print(f"  accepted by Windows only, left out: {' '.join(map(str, only_windows))}")
    print(f"  result lines left out with those code pages: {excluded}")
    print(f"entry points ({len(compared)}), results compared:")
    for entry in sorted(compared):
        print(f"  {entry:48} {compared[entry]:9}")
    total = sum(compared.values())
    print(f"  {'total':48} {total:9}")
    print(f"differences: {len(differences)} ({len(differences) - len(unexplained)} known, {len(unexplained)} unexplained)")
    by_id = {e["id"]: e for e in allow.entries}
    for known_id, texts in groups.items():
        e = by_id[known_id]
        print(f"  [{known_id}] {len(texts)} — verdict: {e['verdict']}")
        print(f"      cause: {e['cause']}")
        for text in texts[:EXAMPLES_SHOWN]:
            print(f"      e.g. {text[:200]}")
    stale = [e["id"] for e in allow.entries
             if e["id"] not in groups and (not e.get("builds") or args.build in e["builds"].split())]
    if stale:
        print(f"  allow-list entries that matched nothing in this run: {' '.join(stale)}")
    if unexplained:
        print(f"  UNEXPLAINED ({len(unexplained)}):")
        for text in unexplained[:40]:
            print(f"      {text[:300]}")
        if len(unexplained) > 40:
            print(f"      ... {len(unexplained) - 40} more (see the report)")
    if structural:
        print(f"  FILES DO NOT LINE UP ({len(structural)}):")
        for text in structural[:20]:
            print(f"      {text}")

    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            for known_id, texts in groups.items():
                for text in texts:
                    f.write(f"[{known_id}] {text}\n")
            for text in unexplained:
                f.write(f"[UNEXPLAINED] {text}\n")
            for text in structural:
                f.write(f"[STRUCTURE] {text}\n")
        print(f"every difference: {args.report}")
    return 1 if unexplained or structural else 0


if __name__ == "__main__":
    sys.exit(main())
