#!/usr/bin/env python3
"""quornel's Python module against what Python users do today, in one run.

Run through bench/python_vs_peers.sh, which builds the wheel and a virtual
environment with the peers (chardet, charset-normalizer, faust-cchardet).
Texts: Debian's Japanese manual pages stripped of roff (about 40 MB when
repeated), the same in NFD, and ASCII text of the same size. Each line
prints the two times (best of the runs), the ratio and its target.
"""

import argparse
import sys
import threading
import time
import unicodedata
from pathlib import Path

import quornel

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guess_accuracy  # noqa: E402  (the manual-page corpus and the verdicts)

ROWS = []


def best(function, runs):
    times = []
    result = None
    for _ in range(runs):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return min(times), result


def row(name, ours, theirs, target, runs, check=None):
    t_ours, r_ours = best(ours, runs)
    t_theirs, r_theirs = best(theirs, runs)
    if check is not None:
        check(r_ours, r_theirs)
    ratio = t_theirs / t_ours
    verdict = "ok" if ratio >= target else "MISSED"
    ROWS.append((name, t_ours, t_theirs, ratio, target, verdict))
    print(f"{name:<58} {t_ours * 1000:9.1f} ms {t_theirs * 1000:9.1f} ms {ratio:7.1f}x  (>= {target}x: {verdict})",
          flush=True)


def same(a, b):
    assert a == b, "the results differ"


def corpus(megabytes):
    pages = guess_accuracy.read_pages("/usr/share/man/ja")
    text = "\n".join(t for _, t in pages)
    text = "".join(c for c in text if c != "\0")
    times = max(1, (megabytes << 20) // len(text.encode("utf-8")))
    return text * times


def ascii_corpus(size):
    line = "The quick brown fox jumps over the lazy dog; 0123456789 (ASCII only).\n"
    return line * (size // len(line))


def lookalike_table():
    """The usual workaround: a str.translate table of what CP932 writes for the
    web's characters, the same mapping filter 0 makes."""
    table = {}
    for c in range(0x20, 0x10000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        ch = chr(c)
        to = quornel.apply(0, ch)
        if to != ch:
            table[c] = to
    return table


def jisx0208_table():
    table = {}
    for c in range(0x20, 0x10000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        ch = chr(c)
        to = quornel.apply("jisx0208", ch)
        if to != ch:
            table[c] = to
    return table


def gil_progress(text):
    """How far another thread gets with Python code while a long apply runs,
    against the same thread alone for the same time."""
    count = 0
    done = threading.Event()

    def spin():
        nonlocal count
        while not done.is_set():
            count += 1

    def spins_during(work):
        nonlocal count
        count = 0
        done.clear()
        spinner = threading.Thread(target=spin)
        spinner.start()
        start = time.perf_counter()
        work()
        took = time.perf_counter() - start
        done.set()
        spinner.join()
        return count / took

    alone = spins_during(lambda: time.sleep(0.5))
    during = spins_during(lambda: quornel.apply("nfc", text))
    held = spins_during(lambda: unicodedata.normalize("NFC", text))
    return alone, during, held


def guess_rows(corpus_dir, runs):
    import cchardet
    import chardet
    import charset_normalizer

    pages = guess_accuracy.read_pages("/usr/share/man/ja")
    inputs, _, _ = guess_accuracy.build_corpus(pages, Path(corpus_dir), 100, 100, 1)
    data = [(s, tag, p.read_bytes(), text) for s, tag, p, text in inputs]

    def answer_of(name):
        if name == "quornel":
            return lambda b: quornel.guess(b).encoding or "(none)"
        if name == "chardet":
            return lambda b: str(chardet.detect(b)["encoding"])
        if name == "cchardet":
            return lambda b: str(cchardet.detect(b)["encoding"])

        def normalizer(b):
            m = charset_normalizer.from_bytes(b).best()
            return m.encoding if m is not None else "(none)"

        return normalizer

    results = {}
    for name in ("quornel", "chardet", "charset_normalizer", "cchardet"):
        detect = answer_of(name)
        # Each detector's best pass over all the inputs, after a first call
        # that builds what it builds once.
        detect(data[0][2])
        took, answers = best(lambda: [detect(b) for _, _, b, _ in data], runs)
        right = {"files": [0, 0], "lines": [0, 0]}
        for (s, tag, _, text), a in zip(data, answers):
            v = guess_accuracy.verdict(a, tag, text)
            right[s][1] += 1
            right[s][0] += v == "right"
        results[name] = (took, right)
        print(f"guess {name:<20} files {right['files'][0]}/{right['files'][1]}  lines "
              f"{right['lines'][0]}/{right['lines'][1]}  {took * 1000:9.1f} ms for {len(data)} inputs", flush=True)
    ours_took, ours_right = results["quornel"]
    for peer, target in (("chardet", 100), ("cchardet", 1), ("charset_normalizer", 1)):
        took, right = results[peer]
        ratio = took / ours_took
        accurate = all(ours_right[s][0] >= right[s][0] for s in ("files", "lines"))
        verdict = "ok" if ratio >= target and accurate else "MISSED"
        ROWS.append((f"guess vs {peer} (accuracy at least theirs)", ours_took, took, ratio, target, verdict))
        print(f"{'guess vs ' + peer + ' (accuracy at least theirs: ' + str(accurate) + ')':<58} "
              f"{ours_took * 1000:9.1f} ms {took * 1000:9.1f} ms {ratio:7.1f}x  (>= {target}x: {verdict})",
              flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--megabytes", type=int, default=40)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--corpus-dir", default="build/guess_corpus")
    ap.add_argument("--markdown", help="also write the table here")
    args = ap.parse_args()

    ja = corpus(args.megabytes)
    ja_nfd = unicodedata.normalize("NFD", ja)
    ascii_text = ascii_corpus(len(ja.encode("utf-8")))
    ja_bytes = ja.encode("cp932", errors="replace")
    web = ja.replace("。", "—").replace("、", "•").replace("「", "é").replace("」", "剝")
    print(f"Japanese text: {len(ja):,} characters ({len(ja.encode('utf-8')) / 2**20:.1f} MiB in UTF-8); "
          f"ASCII text: {len(ascii_text) / 2**20:.1f} MiB; Python {sys.version.split()[0]}", flush=True)
    print(f"{'':<58} {'quornel':>12} {'peer':>12} {'ratio':>8}", flush=True)

    runs = args.runs
    row("apply('nfc') vs unicodedata NFC, Japanese (NFC already)", lambda: quornel.apply("nfc", ja),
        lambda: unicodedata.normalize("NFC", ja), 1, runs, same)
    # Both answer ASCII without reading it: what is left is the call, so
    # the row times 100,000 of them.
    row("apply('nfc') vs unicodedata NFC, ASCII (100,000 calls)",
        lambda: [quornel.apply("nfc", ascii_text) for _ in range(100_000)][-1],
        lambda: [unicodedata.normalize("NFC", ascii_text) for _ in range(100_000)][-1], 1, runs, same)
    row("apply('nfc') vs unicodedata NFC, Japanese in NFD", lambda: quornel.apply("nfc", ja_nfd),
        lambda: unicodedata.normalize("NFC", ja_nfd), 3, runs, same)
    row("apply('nfd') vs unicodedata NFD, Japanese", lambda: quornel.apply("nfd", ja),
        lambda: unicodedata.normalize("NFD", ja), 3, runs, same)
    row("decode(b, 'cp932') vs Python's cp932", lambda: quornel.decode(ja_bytes, "cp932"),
        lambda: ja_bytes.decode("cp932"), 2, runs, same)
    carried = quornel.decode(ja_bytes, "cp932")  # what CP932 carries, as strict encoding wants
    row("encode(s, 'cp932') vs Python's cp932", lambda: quornel.encode(carried, "cp932"),
        lambda: carried.encode("cp932"), 2, runs, same)
    ascii_bytes = ascii_text.encode()
    row("decode(b, 'cp932') vs Python's cp932, ASCII", lambda: quornel.decode(ascii_bytes, "cp932"),
        lambda: ascii_bytes.decode("cp932"), 2, runs, same)
    table = lookalike_table()
    row("encode(s, 'cp932', 'lookalike') vs translate+encode", lambda: quornel.encode(web, "cp932", "lookalike"),
        lambda: web.translate(table).encode("cp932", errors="replace"), 5, runs)
    jis = jisx0208_table()
    row("apply('jisx0208') vs str.translate, same mapping", lambda: quornel.apply("jisx0208", web),
        lambda: web.translate(jis), 10, runs, same)
    guess_rows(args.corpus_dir, runs)

    alone, during, held = gil_progress(ja_nfd)
    print(f"another thread's Python loop: {alone:,.0f}/s alone, {during:,.0f}/s during apply('nfc') "
          f"({100 * during / alone:.0f}%), {held:,.0f}/s during unicodedata.normalize ({100 * held / alone:.0f}%)",
          flush=True)

    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write("| | quornel | peer | ratio | target |\n|---|---:|---:|---:|---|\n")
            for name, a, b, ratio, target, verdict in ROWS:
                f.write(f"| {name} | {a * 1000:.1f} ms | {b * 1000:.1f} ms | {ratio:.1f}× | ≥ {target}× {verdict} |\n")
            f.write(f"| another thread during apply('nfc') | {100 * during / alone:.0f}% of its pace alone | "
                    f"{100 * held / alone:.0f}% during unicodedata | | |\n")
    missed = [r for r in ROWS if r[5] != "ok"]
    print(f"{len(ROWS) - len(missed)} of {len(ROWS)} targets met", flush=True)


if __name__ == "__main__":
    main()
