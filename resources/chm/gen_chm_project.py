#!/usr/bin/env python3
"""Writes the HTML Help project that chmcmd compiles into Quornel.chm.

Run by the build (resources/chm/CMakeLists.txt):

    python3 resources/chm/gen_chm_project.py resources/help OUT_DIR

Every topic in the help directory, <context>.<lang>.txt, becomes a page
<context>.<lang>.html. Beside the pages go index.html (the contents page,
linking every topic in every language), Quornel.hhc (the table of contents),
Quornel.h (one #define IDH_<context> per context) and Quornel.hhp, the
project, whose [MAP] and [ALIAS] sections send each context number to its
Japanese page (the English one when a context has no Japanese topic).

A topic's first line is its title when the line after it underlines it
("====="). Blocks of lines between blank lines become paragraphs, their
lines joined as running text; a block with indented lines keeps its layout
in <pre>, after its unindented first line as a heading when it has one.

Encoding: every file is Shift_JIS (CP932), and the pages say so in a meta
tag. The help file's language is Japanese (0x0411), and the viewer reads the
strings the compiler copies out of the project and the pages (the window
title, the table of contents, the page titles in #STRINGS) in that
language's ANSI code page, with no way to be told otherwise; UTF-8 there
shows as mojibake. A character of a page that Shift_JIS cannot hold is
written as a character reference; one in a title is an error.

Standard library only.
"""

import argparse
import html
import os
import re
import sys

TOPIC_NAME = re.compile(r"^(\d+)\.([a-z]{2})\.txt$")
LANGUAGE_ORDER = ["ja", "en"]
LANGUAGE_NAMES = {"ja": "日本語", "en": "English"}
BASE = "Quornel"
HELP_TITLE = "Quornel ヘルプ (Help)"
ANSI = "cp932"


class Topic:
    def __init__(self, context, language, title, body):
        self.context = context
        self.language = language
        self.title = title
        self.body = body

    @property
    def page(self):
        return f"{self.context}.{self.language}.html"


def language_rank(language):
    return LANGUAGE_ORDER.index(language) if language in LANGUAGE_ORDER else len(LANGUAGE_ORDER)


def read_topic(path, context, language):
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    title = f"{context} ({language})"
    if len(lines) >= 2 and lines[0].strip() and re.fullmatch(r"=+", lines[1].strip()):
        title, lines = lines[0].strip(), lines[2:]
    return Topic(context, language, title, lines)


def read_topics(help_dir):
    topics = []
    for name in sorted(os.listdir(help_dir)):
        match = TOPIC_NAME.match(name)
        if match:
            topics.append(read_topic(os.path.join(help_dir, name), int(match[1]), match[2]))
    if not topics:
        raise SystemExit(f"{help_dir}: no help topics <context>.<lang>.txt")
    topics.sort(key=lambda t: (t.context, language_rank(t.language), t.language))
    return topics


def blocks(lines):
    block = []
    for line in lines + [""]:
        if line.strip():
            block.append(line.rstrip())
        elif block:
            yield block
            block = []


def running_text(lines):
    """The lines of a paragraph as one line. The browser shows a line break
    as a space, which Japanese text has none of: lines that meet between two
    non-ASCII characters are joined without one."""
    text = lines[0].strip()
    for line in lines[1:]:
        line = line.strip()
        text += "" if not text[-1].isascii() and not line[0].isascii() else " "
        text += line
    return text


def body_html(lines):
    out = []
    for block in blocks(lines):
        indented = [line for line in block if line[:1].isspace()]
        if not indented:
            out.append("<p>" + html.escape(running_text(block)) + "</p>")
            continue
        if not block[0][:1].isspace():
            out.append("<h2>" + html.escape(block[0]) + "</h2>")
            block = block[1:]
        margin = min(len(line) - len(line.lstrip()) for line in block)
        out.append("<pre>" + html.escape("\n".join(line[margin:] for line in block)) + "</pre>")
    return "\n".join(out)


def page(language, title, body):
    return f"""<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN">
<html lang="{language}">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">
<title>{html.escape(title)}</title>
</head>
<body>
<h1>{html.escape(title)}</h1>
{body}
</body>
</html>
"""


def topic_page(topic):
    return page(topic.language, topic.title, body_html(topic.body))


def contents_page(topics):
    items = "\n".join(
        f'<li><a href="{t.page}">{html.escape(t.title)}</a> '
        f"({html.escape(LANGUAGE_NAMES.get(t.language, t.language))})</li>"
        for t in topics)
    return page("ja", HELP_TITLE, f"<ul>\n{items}\n</ul>")


def table_of_contents(topics):
    def entry(name, local, indent):
        pad = "  " * indent
        return (f'{pad}<li><object type="text/sitemap">\n'
                f'{pad}  <param name="Name" value="{html.escape(name)}">\n'
                f'{pad}  <param name="Local" value="{local}">\n'
                f"{pad}  </object>\n")
    items = entry(HELP_TITLE, "index.html", 1) + "  <ul>\n"
    for t in topics:
        name = f"{t.title} ({LANGUAGE_NAMES.get(t.language, t.language)})"
        items += entry(name, t.page, 2)
    items += "  </ul>\n"
    return f"""<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">
</head>
<body>
<object type="text/site properties">
  <param name="ImageType" value="Folder">
</object>
<ul>
{items}</ul>
</body>
</html>
"""


def context_topics(topics):
    """The page each context number opens: Japanese first, then English."""
    chosen = {}
    for t in topics:  # already in language order within a context
        chosen.setdefault(t.context, t)
    return [chosen[c] for c in sorted(chosen)]


def header(contexts):
    lines = [f"#define IDH_{t.context} {t.context}" for t in contexts]
    return "/* The help contexts of Quornel.chm, written by gen_chm_project.py. */\n" + \
        "\n".join(lines) + "\n"


def project(topics, contexts):
    files = "\n".join(["index.html"] + [t.page for t in topics])
    alias = "\n".join(f"IDH_{t.context}={t.page}" for t in contexts)
    return f"""[OPTIONS]
Compatibility=1.1 or later
Compiled file={BASE}.chm
Contents file={BASE}.hhc
Default topic=index.html
Display compile progress=No
Full-text search=Yes
Language=0x411 Japanese
Title={HELP_TITLE}

[FILES]
{files}

[ALIAS]
{alias}

[MAP]
#include {BASE}.h
"""


def write(path, text, errors="strict"):
    # CRLF, as the Windows tools that read these files expect.
    with open(path, "w", encoding=ANSI, errors=errors, newline="\r\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("help_dir", help="the directory of <context>.<lang>.txt topics")
    parser.add_argument("out_dir", help="where the project is written")
    args = parser.parse_args()
    topics = read_topics(args.help_dir)
    contexts = context_topics(topics)
    for t in topics:
        try:
            t.title.encode(ANSI)
        except UnicodeEncodeError as e:
            raise SystemExit(f"help topic {t.page}: Shift_JIS cannot hold its title: {e}")
    os.makedirs(args.out_dir, exist_ok=True)
    for t in topics:
        write(os.path.join(args.out_dir, t.page), topic_page(t), errors="xmlcharrefreplace")
    write(os.path.join(args.out_dir, "index.html"), contents_page(topics))
    write(os.path.join(args.out_dir, f"{BASE}.hhc"), table_of_contents(topics))
    write(os.path.join(args.out_dir, f"{BASE}.hhp"), project(topics, contexts))
    write(os.path.join(args.out_dir, f"{BASE}.h"), header(contexts))


if __name__ == "__main__":
    sys.exit(main())
