#!/usr/bin/env python3
"""Turns textlint's JSON report into one finding a line, sorted:

    path:line:column: rule: U+XXXX

    textlint_findings.py REPORT.json FILE...

FILE are the paths textlint was given; each finding names its file as given.
The place is taken from the report's `range` (an offset in UTF-16 units into
the text without its byte order mark, which textlint drops) and counted again
in code points: lines end at LF, a CR is a character of its line, columns are
1-based. textlint's own line and column count CR, U+2028 and U+2029 as line
breaks too and count UTF-16 units; both are recomputed from the range and
checked against what textlint printed, so a disagreement is reported rather
than hidden. A finding on the second half of a surrogate pair lands on the
character it belongs to, and the same finding twice is printed once.
"""
import json
import os
import re
import sys


def read_text(path):
    text = open(path, 'rb').read().decode('utf-8', errors='replace')
    return text[1:] if text.startswith('\ufeff') else text


# textlint's position mapping breaks lines at each of these.
TEXTLINT_BREAK = re.compile('\r\n|[\r\n\u2028\u2029]')


def textlint_position(text, offset):
    """The line and 1-based UTF-16 column textlint reports for a UTF-16 offset."""
    units = text.encode('utf-16-le')
    before = units[:2 * offset].decode('utf-16-le', errors='surrogatepass')
    breaks = list(TEXTLINT_BREAK.finditer(before))
    start = breaks[-1].end() if breaks else 0
    return len(breaks) + 1, len(before[start:].encode('utf-16-le', errors='surrogatepass')) // 2 + 1


def places(text, offsets):
    """Maps each UTF-16 offset to (line, column, code point), in code points."""
    wanted = sorted(set(offsets))
    found = {}
    line, column, unit = 1, 1, 0
    i = 0
    for ch in text:
        width = 2 if ord(ch) > 0xFFFF else 1
        while i < len(wanted) and wanted[i] < unit + width:
            found[wanted[i]] = (line, column, ord(ch))
            i += 1
        if i == len(wanted):
            break
        unit += width
        if ch == '\n':
            line, column = line + 1, 1
        else:
            column += 1
    for offset in wanted[i:]:  # past the end of the text
        found[offset] = (line, column, None)
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    report = json.load(open(sys.argv[1], encoding='utf-8'))
    given = {}
    for path in sys.argv[2:]:
        given.setdefault(os.path.realpath(path), path)
    out = set()
    seen = set()
    for result in report:
        path = given.get(os.path.realpath(result['filePath']), result['filePath'])
        seen.add(os.path.realpath(result['filePath']))
        messages = [m for m in result['messages'] if m.get('type', 'lint') == 'lint']
        if not messages:
            continue
        text = read_text(path)
        at = places(text, [m['range'][0] for m in messages])
        for m in messages:
            offset = m['range'][0]
            if (m['line'], m['column']) != textlint_position(text, offset):
                print(f"{path}: textlint put {m['ruleId']} at {m['line']}:{m['column']}, "
                      f"its range at {textlint_position(text, offset)}", file=sys.stderr)
            line, column, cp = at[offset]
            code = f'U+{cp:04X}' if cp is not None else 'end of text'
            out.add((path, line, column, m['ruleId'], code))
    for real, path in given.items():
        if real not in seen:
            print(f'{path}: textlint did not read it (it reads .txt and .text files)', file=sys.stderr)
    for path, line, column, rule, code in sorted(out):
        print(f'{path}:{line}:{column}: {rule}: {code}')


if __name__ == '__main__':
    main()
