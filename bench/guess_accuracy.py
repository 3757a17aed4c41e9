#!/usr/bin/env python3
"""Accuracy of Japanese encoding detectors on the Japanese manual pages.

Run through bench/guess_accuracy.sh, which installs what this needs. Builds two
sets from Debian's manpages-ja, each written in every target encoding:
  files/ENC/  whole pages, roff markup stripped to text
  lines/ENC/  single lines of 4-40 characters that contain kana or kanji
then asks nkf --guess, uchardet, Python's chardet and, when given, quornel
guess what each file is, and prints how often each was right.
"""
import argparse
import collections
import gzip
import os
import random
import re
import subprocess
import sys
import time
from pathlib import Path

import chardet

# (tag, Python codec, signature). Every input is written in all of them, so a
# text is kept only when each codec takes it and gives it back unchanged:
# that leaves ASCII plus the JIS X 0208 characters on which CP932 and the
# JIS mapping agree (no halfwidth katakana, no WAVE DASH / FULLWIDTH TILDE).
ENCODINGS = [
    ("utf-8", "utf-8", b""),
    ("utf-8-bom", "utf-8", b"\xef\xbb\xbf"),
    ("utf-16le", "utf-16-le", b"\xff\xfe"),
    ("utf-16be", "utf-16-be", b"\xfe\xff"),
    ("shift_jis", "cp932", b""),
    ("euc-jp", "euc_jp", b""),
    ("iso-2022-jp", "iso2022_jp", b""),
]
TAGS = [tag for tag, _, _ in ENCODINGS]

KANA_KANJI = re.compile(r"[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff]")


# --- the corpus --------------------------------------------------------------

# Text-carrying macros: their arguments are words of the page (headings,
# bold and italic runs, list tags). Every other request line is layout.
TEXT_MACROS = {"SH", "SS", "B", "I", "BI", "BR", "IB", "IR", "RB", "RI",
               "SB", "SM", "IP", "TQ", "Nm", "Nd", "Sh", "Ss"}
NAMED_CHARS = {"aq": "'", "dq": '"', "cq": "'", "oq": "'", "lq": '"',
               "rq": '"', "bu": "*", "em": "--", "en": "-", "hy": "-",
               "mi": "-", "co": "(C)", "rs": "\\", "ha": "^", "ti": "~",
               "ga": "`", "aa": "'", "eq": "=", "ts": '"', "de": "deg"}
ESCAPE = re.compile(r"""\\(?:
      f(?:\[[^\]]*\]|\(..|.)          # font change
    | \*(?:\[[^\]]*\]|\(..|.)         # string register
    | s[-+]?(?:\d+|\[[^\]]*\])        # size change
    | [nkgmMV](?:\[[^\]]*\]|\(..|.)   # registers, colours
    | \((?P<named>..)                 # named character \(xx
    | \[(?P<bracketed>[^\]]*)\]       # named character \[xx]
    | (?P<other>.)
)""", re.X)
SIMPLE = {"-": "-", "e": "\\", "\\": "\\", " ": " ", "~": " ", "0": " ",
          "'": "'", "`": "`", ".": ".", '"': ""}


def unescape(s):
    s = re.sub(r'\\".*', "", s)  # comment to the end of the line

    def one(m):
        name = m.group("named") or m.group("bracketed")
        if name is not None:
            return NAMED_CHARS.get(name, "")
        other = m.group("other")
        if other is None:
            return ""
        return SIMPLE.get(other, "")  # \& \| \^ \, \/ \c \% \: ... print nothing
    return ESCAPE.sub(one, s)


def roff_to_text(src):
    """Strips roff to the words a reader sees: comments and layout requests
    go, text macros keep their arguments, inline escapes become plain
    characters. Detectors are meant for ordinary text, and \\fB and friends
    would add ASCII that no such text has."""
    out = []
    in_tbl_format = False
    for line in src.splitlines():
        if in_tbl_format:  # tbl options and format lines up to the one ending in '.'
            in_tbl_format = not line.rstrip().endswith(".")
            continue
        if line.startswith((".\\\"", "'\\\"", "\\\"")):
            continue
        if line.startswith((".", "'")):
            parts = line[1:].strip().split(None, 1)
            if not parts:
                continue
            if parts[0] == "TS":
                in_tbl_format = True
                continue
            if parts[0] not in TEXT_MACROS or len(parts) < 2:
                continue
            line = parts[1].replace('"', "")
        line = unescape(line).replace("T{", "").replace("T}", "").rstrip()
        if line or (out and out[-1]):
            out.append(line)
    return "\n".join(out).strip("\n") + "\n"


def survives(text):
    for _, codec, _ in ENCODINGS:
        try:
            if text.encode(codec).decode(codec) != text:
                return False
        except UnicodeError:
            return False
    return True


def read_pages(root):
    """(name, text) for each page, sorted by path; symbolic links (aliases of
    other pages) and .so redirections are left out."""
    pages = []
    for path in sorted(Path(root).rglob("*.gz")):
        if path.is_symlink():
            continue
        src = gzip.decompress(path.read_bytes()).decode("utf-8", "replace")
        if re.match(r"\.so\s", src):
            continue
        name = "%s_%s" % (path.parent.name, path.name[:-3])
        pages.append((name, roff_to_text(src)))
    return pages


def build_corpus(pages, out, n_files, n_lines, seed):
    """Writes out/files/ENC/ and out/lines/ENC/; returns [(set, tag, path, text)]."""
    # A whole page keeps the lines that every encoding can carry; a page with
    # little Japanese left (untranslated, or mostly option lists) is skipped.
    whole = []
    for name, text in pages:
        kept = "\n".join(l for l in text.split("\n") if survives(l))
        if len(KANA_KANJI.findall(kept)) >= 200:
            whole.append((name, kept))
    pool = set()
    for _, text in pages:
        for line in text.split("\n"):
            line = line.strip()
            if 4 <= len(line) <= 40 and KANA_KANJI.search(line) and survives(line):
                pool.add(line)
    rng = random.Random(seed)
    whole = sorted(rng.sample(whole, min(n_files, len(whole))))
    lines = rng.sample(sorted(pool), min(n_lines, len(pool)))

    inputs = []
    for set_name, items in (("files", whole),
                            ("lines", [("%03d" % i, l + "\n") for i, l in enumerate(lines)])):
        for tag, codec, sig in ENCODINGS:
            d = out / set_name / tag
            d.mkdir(parents=True, exist_ok=True)
            for old in d.iterdir():
                old.unlink()
            for name, text in items:
                p = d / (name + ".txt")
                p.write_bytes(sig + text.encode(codec))
                inputs.append((set_name, tag, p, text))
    return inputs, len(pool), len(pages)


# --- detectors ---------------------------------------------------------------

def run_batched(cmd, paths, batch=400):
    """Runs CMD over the paths in batches and returns {path: answer} from its
    "path: answer" lines (a lone file gets a bare answer from nkf and uchardet)."""
    answers = {}
    for i in range(0, len(paths), batch):
        chunk = [str(p) for p in paths[i:i + batch]]
        r = subprocess.run(cmd + chunk, capture_output=True, text=True,
                           errors="replace")
        if not r.stdout.strip():
            print("%s printed nothing (exit %d): %s" % (cmd[0], r.returncode,
                  r.stderr.strip()[:200]), file=sys.stderr)
        if len(chunk) == 1 and ": " not in r.stdout:
            answers[chunk[0]] = r.stdout.strip()
            continue
        for line in r.stdout.splitlines():
            for p in chunk:  # match on the known names: answers contain ": " too
                if line.startswith(p + ": "):
                    answers[p] = line[len(p) + 2:].strip()
                    break
    return answers


def detect_chardet(paths):
    return {str(p): str(chardet.detect(p.read_bytes())["encoding"]) for p in paths}


ALIASES = {
    "utf8": "utf-8", "utf16": "utf-16", "utf16le": "utf-16le", "utf16be": "utf-16be",
    "shiftjis": "shift_jis", "sjis": "shift_jis", "cp932": "shift_jis",
    "windows31j": "shift_jis", "mskanji": "shift_jis", "xsjis": "shift_jis",
    "shiftjis2004": "shift_jis", "shiftjisx0213": "shift_jis",
    "eucjp": "euc-jp", "eucjpms": "euc-jp", "cp51932": "euc-jp", "xeucjp": "euc-jp",
    "ujis": "euc-jp", "eucjis2004": "euc-jp", "eucjisx0213": "euc-jp",
    "iso2022jp": "iso-2022-jp", "iso2022jp1": "iso-2022-jp", "iso2022jp2": "iso-2022-jp",
    "iso2022jp3": "iso-2022-jp", "iso2022jp2004": "iso-2022-jp", "cp50220": "iso-2022-jp",
    "cp50221": "iso-2022-jp", "cp50222": "iso-2022-jp", "jis": "iso-2022-jp",
    "ascii": "ascii", "usascii": "ascii",
}


def canonical(answer):
    """One name per encoding: "UTF-16 LE (BOM) (LF)" (nkf), "UTF-8-SIG"
    (chardet), "CP932", "Shift_JIS" ... A BOM note is dropped: UTF-8 read
    with or without a signature gives the same text."""
    s = re.sub(r"\([^)]*\)", "", answer.lower())
    s = s.replace("with bom", "").replace("-sig", "")
    s = re.sub(r"[\s_\-]", "", s)
    return ALIASES.get(s, s or "(none)")


def verdict(answer, tag, text):
    """'right', 'wrong' or 'ambiguous' (quornel naming two candidates)."""
    if "ambiguous" in answer:
        return "ambiguous"
    got = canonical(answer)
    if got == "ascii":
        return "right" if text.isascii() else "wrong"
    want = {"utf-8-bom": "utf-8"}.get(tag, tag)
    # Every UTF-16 input has a BOM, so a plain "UTF-16" decodes it right.
    ok = got == want or (got == "utf-16" and tag in ("utf-16le", "utf-16be"))
    return "right" if ok else "wrong"


# --- the report --------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir", nargs="?",
                    default=Path(__file__).resolve().parent.parent / "build" / "guess_corpus")
    ap.add_argument("--quornel", default=os.environ.get("QUORNEL"))
    ap.add_argument("--files", type=int, default=100, help="whole pages (default 100)")
    ap.add_argument("--lines", type=int, default=100, help="single lines (default 100)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--man", default="/usr/share/man/ja")
    args = ap.parse_args()

    t0 = time.monotonic()
    out = Path(args.dir)
    pages = read_pages(args.man)
    inputs, n_pool, n_pages = build_corpus(pages, out, args.files, args.lines, args.seed)
    t_corpus = time.monotonic() - t0
    paths = [p for _, _, p, _ in inputs]

    detectors = [("nkf", lambda ps: run_batched(["nkf", "--guess"], ps)),
                 ("uchardet", lambda ps: run_batched(["uchardet"], ps)),
                 ("chardet", detect_chardet)]
    if args.quornel:
        detectors.append(("quornel", lambda ps: run_batched([args.quornel, "guess"], ps)))

    # counts[detector][set][tag][verdict]
    counts = collections.defaultdict(lambda: collections.defaultdict(
        lambda: collections.defaultdict(collections.Counter)))
    wrong = collections.defaultdict(list)
    timing = {}
    with open(out / "results.tsv", "w", encoding="utf-8") as tsv:
        tsv.write("detector\tset\tencoding\tfile\tanswer\tverdict\n")
        for name, detect in detectors:
            t = time.monotonic()
            answers = detect(paths)
            timing[name] = time.monotonic() - t
            for set_name, tag, p, text in inputs:
                answer = answers.get(str(p), "(no answer)")
                v = verdict(answer, tag, text)
                counts[name][set_name][tag][v] += 1
                if v == "wrong":
                    wrong[name].append((p, answer))
                tsv.write("\t".join((name, set_name, tag, str(p), answer, v)) + "\n")

    n_files = sum(1 for i in inputs if i[0] == "files") // len(TAGS)
    n_lines = sum(1 for i in inputs if i[0] == "lines") // len(TAGS)
    print("corpus %s: %d pages and %d lines (of %d candidates) from the %d pages in %s"
          " (seed %d), each in %d encodings; built in %.1f s"
          % (out, n_files, n_lines, n_pool, n_pages, args.man, args.seed, len(TAGS),
             t_corpus))
    print()

    def cell(c):
        total = sum(c.values())
        return "%4d/%-4d %5.1f%%" % (c["right"], total, 100.0 * c["right"] / max(total, 1))

    def total(name, set_name):
        return sum(counts[name][set_name].values(), collections.Counter())

    # "ambiguous" counts answers that name two candidates: neither right nor wrong.
    print("%-9s %-16s %5s   %-16s %5s %8s" % ("detector", "whole files", "amb.",
                                               "single lines", "amb.", "time"))
    for name, _ in detectors:
        f, l = total(name, "files"), total(name, "lines")
        print("%-9s %-16s %5d   %-16s %5d %7.1fs" % (name, cell(f), f["ambiguous"], cell(l),
                                                   l["ambiguous"], timing[name]))
    print()
    print("single lines right, by encoding (of %d each):" % n_lines)
    print("%-9s" % "" + "".join("%12s" % t for t in TAGS))
    for name, _ in detectors:
        row = counts[name]["lines"]
        print("%-9s" % name + "".join("%12d" % row[t]["right"] for t in TAGS))
    print()
    print("nkf was wrong on %d input(s)%s" % (len(wrong["nkf"]), ":" if wrong["nkf"] else "."))
    for p, answer in wrong["nkf"]:
        print("  %s: %s" % (p, answer))
    print()
    print("every answer: %s" % (out / "results.tsv"))


if __name__ == "__main__":
    sys.exit(main())
