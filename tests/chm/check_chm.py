#!/usr/bin/env python3
"""Reads the built Quornel.chm back with an independent reader (chmlib's
extract_chmLib, Debian: libchm-bin) and checks what the viewer relies on:

- every topic in resources/help/ is a page whose text, decoded in the charset
  its meta tag declares, is the topic's text;
- the help file's language is Japanese (0x0411), so the viewer reads the
  contents and the titles in Shift_JIS, and the contents list every page;
- every context number opens its topic's Japanese page (the English one when
  there is none): #IVB pairs the number with an offset into #STRINGS, where
  the page's path inside the help file begins.

    check_chm.py EXTRACT_CHMLIB QUORNEL_CHM HELP_DIR

Exits 77 (skipped) when extract_chmLib is not installed.
"""

import html
import os
import re
import struct
import subprocess
import sys
import tempfile

TOPIC_NAME = re.compile(r"^(\d+)\.([a-z]{2})\.txt$")
JAPANESE = 0x0411


def words(text):
    # Without the whitespace: the pages reflow paragraphs and indent their
    # preformatted blocks differently from the topics.
    return "".join(text.split())


def topic_text(path):
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    # The underline of the title is layout, not text.
    return words("\n".join(line for line in lines if not re.fullmatch(r"\s*=+\s*", line)))


def page_text(raw):
    head = raw[:1024].decode("ascii", "replace")
    charset = re.search(r'charset=([\w-]+)"', head)
    if charset is None:
        raise AssertionError("no charset in the page's meta tag")
    # Browsers, Internet Explorer's engine among them, read the label
    # Shift_JIS as Microsoft's code page 932; Python's shift_jis is narrower.
    label = charset[1].lower()
    text = raw.decode("cp932" if label in ("shift_jis", "shift-jis", "sjis") else label)
    body = re.sub(r"(?s).*<body>|</body>.*", "", text)
    return words(html.unescape(re.sub(r"<[^>]*>", "", body)))


def system_lcid(system):
    pos = 4  # version
    while pos + 4 <= len(system):
        code, length = struct.unpack_from("<HH", system, pos)
        if code == 4:
            return struct.unpack_from("<I", system, pos + 4)[0]
        pos += 4 + length
    return None


def context_map(ivb, strings):
    size = struct.unpack_from("<I", ivb)[0]
    result = {}
    for pos in range(4, 4 + size, 8):
        number, offset = struct.unpack_from("<II", ivb, pos)
        end = strings.index(b"\0", offset)
        result[number] = strings[offset:end].decode("cp932")
    return result


def main():
    extractor, chm, help_dir = sys.argv[1:4]
    if not extractor or not os.path.exists(extractor):
        print("extract_chmLib not found (Debian: libchm-bin): skipped")
        return 77
    topics = {}
    for name in sorted(os.listdir(help_dir)):
        match = TOPIC_NAME.match(name)
        if match:
            topics[(int(match[1]), match[2])] = os.path.join(help_dir, name)
    failures = []

    def check(ok, message):
        if not ok:
            failures.append(message)

    with tempfile.TemporaryDirectory() as out:
        subprocess.run([extractor, chm, out], check=True, stdout=subprocess.DEVNULL)

        def read(name):
            path = os.path.join(out, name)
            if not os.path.exists(path):
                return None
            with open(path, "rb") as f:
                return f.read()

        for (context, language), source in topics.items():
            page = f"{context}.{language}.html"
            raw = read(page)
            if raw is None:
                check(False, f"{page}: not in the help file")
                continue
            try:
                check(page_text(raw) == topic_text(source),
                      f"{page}: its text is not the text of {os.path.basename(source)}")
            except (AssertionError, LookupError, UnicodeDecodeError) as e:
                check(False, f"{page}: {e}")

        system = read("#SYSTEM")
        check(system is not None and system_lcid(system) == JAPANESE,
              "the help file's language is not Japanese (0x0411)")
        contents = read("Quornel.hhc")
        if contents is None:
            check(False, "no table of contents Quornel.hhc")
        else:
            linked = set(re.findall(r'name="Local" value="([^"]+)"', contents.decode("cp932")))
            for context, language in topics:
                check(f"{context}.{language}.html" in linked,
                      f"the table of contents has no {context}.{language}.html")

        ivb, strings = read("#IVB"), read("#STRINGS")
        contexts = context_map(ivb, strings) if ivb and strings else {}
        for context in sorted({c for c, _ in topics}):
            language = "ja" if (context, "ja") in topics else "en"
            expected = f"{context}.{language}.html"
            opened = contexts.get(context)
            check(opened is not None and opened.lstrip("/") == expected
                  and read(opened.lstrip("/")) is not None,
                  f"context {context} opens {opened!r}, not {expected}")

    for failure in failures:
        print("FAILED:", failure)
    print(f"{chm}: {len(topics)} topics, contexts {sorted(contexts)}: "
          + ("ok" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
