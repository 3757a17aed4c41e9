#!/usr/bin/env python3
"""Encoding guesses on inputs too short or too odd for bench/guess_accuracy.sh:
nkf --guess against quornel guess.

  python3 bench/guess_hard_cases.py --quornel PATH [--seed N] [--list] [DIR]

Run it with the Python that bench/guess_accuracy.sh found (its module and
chardet are imported, and the manual pages read, from there). Builds in DIR
(default build/guess_hard) three sets, each written in UTF-8, Shift_JIS
(CP932), EUC-JP and ISO-2022-JP:
  shortN, shortN+LF  N = 1-3 characters of a Japanese word from the manual
                     pages (2-9 bytes), without and with a line feed
  halfwidth[-noLF]   common words in half-width katakana (ISO-2022-JP writes
                     them after ESC ( I, as code page 50221 does)
  ascii+word         an English line with one Japanese word in it
and prints, for each set and encoding, how often nkf was right and how
often quornel was right, ambiguous (two names) or wrong. --list prints
every input quornel did not get right, with nkf's answer.
"""
import argparse
import collections
import random
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guess_accuracy as ga  # noqa: E402

HALF_WIDTH = ["ｶﾀｶﾅ", "ﾃｽﾄ", "ﾌｧｲﾙ", "ｺﾏﾝﾄﾞ", "ｱｲｳｴｵ", "ﾊﾟｽﾜｰﾄﾞ", "ｼｽﾃﾑ", "ﾃﾞｰﾀ",
              "ｻｰﾊﾞｰ", "ﾒﾓﾘ", "ｷｰ", "ﾛｸﾞ", "ﾊﾞｯｸｱｯﾌﾟ", "ｴﾗｰ", "ﾓｰﾄﾞ"]
ENCODINGS = [("utf-8", "utf-8"), ("shift_jis", "cp932"), ("euc-jp", "euc_jp"),
             ("iso-2022-jp", "iso2022_jp")]
WORD = re.compile(r"[\u3000-\u303f\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff01-\uff5e]+")


def encode(text, tag, codec):
    if tag == "iso-2022-jp" and any("\uff61" <= c <= "\uff9f" for c in text):
        out = b""
        for c in text:
            if "\uff61" <= c <= "\uff9f":
                out += b"\x1b(I" + bytes([ord(c) - 0xFF61 + 0x21]) + b"\x1b(B"
            else:
                out += c.encode("ascii")
        return out
    return text.encode(codec)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir", nargs="?",
                    default=Path(__file__).resolve().parent.parent / "build" / "guess_hard")
    ap.add_argument("--quornel", required=True)
    ap.add_argument("--seed", type=int, default=5)
    ap.add_argument("--man", default="/usr/share/man/ja")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()

    words = sorted({w for _, text in ga.read_pages(args.man) for w in WORD.findall(text)
                    if ga.survives(w)})
    rng = random.Random(args.seed)
    sets = collections.defaultdict(list)
    for i in range(400):
        w = rng.choice(words)
        k = rng.randint(1, 3)
        start = rng.randrange(0, max(1, len(w) - k + 1))
        piece = w[start:start + k]
        sets["short%d%s" % (len(piece), "+LF" if i % 2 else "")].append(piece + "\n" * (i % 2))
    for w in HALF_WIDTH:
        sets["halfwidth"].append(w + "\n")
        sets["halfwidth-noLF"].append(w)
    for _ in range(300):
        sets["ascii+word"].append("see the %s option of --output for details\n"
                                  % rng.choice(words)[:6])

    out = Path(args.dir)
    cases = []
    for name in sorted(sets):
        for tag, codec in ENCODINGS:
            d = out / name / tag
            d.mkdir(parents=True, exist_ok=True)
            for old in d.iterdir():
                old.unlink()
            for j, text in enumerate(sets[name]):
                p = d / ("%04d.txt" % j)
                p.write_bytes(encode(text, tag, codec))
                cases.append((name, tag, p, text))

    paths = [p for _, _, p, _ in cases]
    answers = {"nkf": ga.run_batched(["nkf", "--guess"], paths),
               "quornel": ga.run_batched([args.quornel, "guess"], paths)}
    counts = collections.defaultdict(collections.Counter)
    missed = []
    for name, tag, p, text in cases:
        for det in answers:
            v = ga.verdict(answers[det].get(str(p), "(no answer)"), tag, text)
            counts[(name, tag, det)][v] += 1
            counts[("all", "", det)][v] += 1
            if det == "quornel" and v != "right":
                missed.append((p, answers["quornel"].get(str(p)), answers["nkf"].get(str(p))))

    print("%-15s %-12s %10s   %s" % ("set", "encoding", "nkf right", "quornel right/ambiguous/wrong"))
    for name in sorted(sets):
        for tag, _ in ENCODINGS:
            n, q = counts[(name, tag, "nkf")], counts[(name, tag, "quornel")]
            print("%-15s %-12s %5d/%-4d   %5d/%d/%d" % (name, tag, n["right"], sum(n.values()),
                                                       q["right"], q["ambiguous"], q["wrong"]))
    n, q = counts[("all", "", "nkf")], counts[("all", "", "quornel")]
    print("%-28s %5d/%-4d   %5d/%d/%d" % ("all", n["right"], sum(n.values()), q["right"],
                                           q["ambiguous"], q["wrong"]))
    if args.list:
        for p, answer, nkf in missed:
            print("%s %s: %s (nkf: %s)" % (p, p.read_bytes().hex(" "), answer, nkf))


if __name__ == "__main__":
    sys.exit(main())
