"""Plain lines of natural-language text from what Debian installs: the
manual pages of a language (manpages-ja, manpages-zh, manpages-de, ...) with
their roff markup taken out, and the translations of the gettext catalogues
under /usr/share/locale.

The Japanese model is built from one part of the Japanese pages and measured
on the other: a file belongs to the held-out part when the MD5 of its path
(relative to the manual's folder) begins with a hex digit of c-f, about a
quarter of the files. Both the model's generator and the repair's benchmark
take their lines from here, so the split is the same for both.
"""

import gzip
import html.parser
import hashlib
import os
import re
import subprocess

MAN_ROOT = '/usr/share/man'
LOCALE_ROOT = '/usr/share/locale'

_ESCAPES = [
    (re.compile(r'\\f(\[[^\]]*\]|\(..|.)'), ''),   # font changes
    (re.compile(r'\\s[-+]?\d'), ''),               # size changes
    (re.compile(r'\\\*(\[[^\]]*\]|\(..|.)'), ''),  # strings
    (re.compile(r'\\[nm](\[[^\]]*\]|\(..|.)'), ''),
    (re.compile(r'\\\((em|en)'), '—'),
    (re.compile(r'\\\(co'), '©'),
    (re.compile(r'\\\((lq|rq|dq)'), '"'),
    (re.compile(r'\\\((oq|cq|aq)'), "'"),
    (re.compile(r'\\\(bu'), '•'),
    (re.compile(r'\\\(..'), ''),
    (re.compile(r'\\\[[^\]]*\]'), ''),
    (re.compile(r'\\[-]'), '-'),
    (re.compile(r'\\[e\\]'), lambda m: '\\'),
    (re.compile(r'\\[&,/|^ ~%:0]'), ' '),
    (re.compile(r'\\c$'), ''),
    (re.compile(r'\\".*$'), ''),
]


def roff_to_lines(source):
    """The text lines of a roff page: requests and comments dropped, escapes
    replaced by what they show or by nothing."""
    out = []
    for line in source.splitlines():
        if line.startswith(('.', "'")):
            # A few requests carry text worth keeping (headings, bold lines).
            m = re.match(r"\.(SH|SS|B|I|BI|IB|BR|RB|IR|RI)\s+(.*)$", line)
            if not m:
                continue
            line = m.group(2).replace('"', '')
        for pattern, replacement in _ESCAPES:
            line = pattern.sub(replacement, line)
        line = ' '.join(line.split())
        if line:
            out.append(line)
    return out


def held_out(relative_path):
    return hashlib.md5(relative_path.encode()).hexdigest()[0] in 'cdef'


def man_pages(language):
    """(relative path, text) of every page of the manual in `language`
    (a folder under /usr/share/man: ja, zh_CN, de, ...), sorted by path."""
    root = os.path.join(MAN_ROOT, language)
    pages = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            try:
                raw = gzip.open(path).read() if name.endswith('.gz') else open(path, 'rb').read()
                text = raw.decode('utf-8')
            except (OSError, UnicodeDecodeError, EOFError):
                continue
            pages.append((os.path.relpath(path, root), text))
    pages.sort()
    return pages


def man_lines(language, part='all'):
    """The text lines of the manual in `language`; `part` is 'train' (the
    pages the model learns from), 'held-out' or 'all'."""
    lines = []
    for relative, text in man_pages(language):
        if part != 'all' and held_out(relative) != (part == 'held-out'):
            continue
        lines.extend(roff_to_lines(text))
    return lines


def catalogue_lines(language, part='all'):
    """The translations of the gettext catalogues of `language` (a folder
    under /usr/share/locale), one line each, when msgunfmt is installed."""
    folder = os.path.join(LOCALE_ROOT, language, 'LC_MESSAGES')
    if not os.path.isdir(folder):
        return []
    lines = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.mo') or (part != 'all' and held_out(name) != (part == 'held-out')):
            continue
        try:
            po = subprocess.run(['msgunfmt', '--no-wrap', os.path.join(folder, name)],
                                capture_output=True, check=True).stdout.decode('utf-8')
        except (OSError, subprocess.CalledProcessError, UnicodeDecodeError):
            continue
        for entry in re.findall(r'^msgstr(?:\[\d\])? "(.*)"$', po, re.M):
            text = entry.encode().decode('unicode_escape').encode('latin-1').decode('utf-8', 'replace')
            for line in text.splitlines():
                line = ' '.join(line.replace('\t', ' ').split())
                if line:
                    lines.append(line)
    return lines


# Japanese documentation Debian ships as HTML, by package: the folder and
# the pattern of its Japanese pages.
JAPANESE_HTML = [
    ('debian-reference-ja', '/usr/share/debian-reference', r'\.ja\.html$'),
    ('developers-reference-ja', '/usr/share/developers-reference/ja', r'\.html$'),
    ('maint-guide-ja', '/usr/share/doc/maint-guide-ja/html', r'\.ja\.html$'),
    ('debian-policy-ja', '/usr/share/doc/debian-policy/ja', r'\.html$'),
    ('debian-faq-ja', '/usr/share/doc/debian/FAQ/ja', r'\.ja\.html$'),
    ('gimp-help-ja', '/usr/share/gimp/2.0/help/ja', r'\.html$'),
]


class _TextOfHtml(html.parser.HTMLParser):
    """The text of a page, a line per block, without scripts, styles and
    preformatted blocks (code, not prose)."""

    SKIP = {'script', 'style', 'pre', 'code', 'tt', 'kbd', 'samp'}
    BLOCK = {'p', 'div', 'br', 'li', 'td', 'th', 'tr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
             'dt', 'dd', 'title', 'table', 'ul', 'ol', 'dl', 'blockquote', 'section'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.current, self.skipping = [], [], 0

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIP:
            self.skipping += 1
        if tag in self.BLOCK:
            self.flush()

    def handle_endtag(self, tag):
        if tag in self.SKIP and self.skipping:
            self.skipping -= 1
        if tag in self.BLOCK:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)

    def flush(self):
        line = ' '.join(''.join(self.current).split())
        if line:
            self.lines.append(line)
        self.current = []


def html_lines(part='all'):
    """The text lines of the Japanese HTML documentation that is installed,
    split as the manual pages are (by the path under each package's folder)."""
    lines = []
    for package, root, pattern in JAPANESE_HTML:
        if not os.path.isdir(root):
            continue
        paths = []
        for folder, _, files in os.walk(root):
            paths.extend(os.path.join(folder, name) for name in files if re.search(pattern, name))
        for path in sorted(paths):
            relative = package + '/' + os.path.relpath(path, root)
            if part != 'all' and held_out(relative) != (part == 'held-out'):
                continue
            try:
                text = open(path, 'rb').read().decode('utf-8')
            except (OSError, UnicodeDecodeError):
                continue
            parser = _TextOfHtml()
            parser.feed(text)
            parser.flush()
            lines.extend(parser.lines)
    return lines


def japanese_lines(part):
    """Japanese lines of one part: the manual pages, the catalogues and the
    HTML documentation."""
    return man_lines('ja', part) + catalogue_lines('ja', part) + html_lines(part)
