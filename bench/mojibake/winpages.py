"""Windows code pages as MultiByteToWideChar reads them with flags 0, built
from Microsoft's WindowsBestFit tables (bestfitNNN.txt) and from the observed
tables in the same layout (windows-observed/cpNNN.txt).

The damage we measure was done by Windows programs, so the garbled text has
to be exactly what Windows shows, not what Python's codecs show: Python's
cp1252 refuses 81 8D 8F 90 9D, and Python's cp932 replaces a bad pair with
U+FFFD and then reads the trail byte again, where Windows gives one U+30FB
for both bytes.

decode() returns the text and whether any byte was lost (read as the default
character).  encode() keeps exact round trips only: a best-fit mapping (such
as U+221E to '8') would put text into the original that no file holds.
"""

import os

DATA_ROOT = os.environ.get('QUORNEL_WINDOWS_DATA', '/work/shared/data')

TABLE_FILES = {
    932: 'windows-bestfit/bestfit932.txt',
    1252: 'windows-bestfit/bestfit1252.txt',
    437: 'windows-observed/cp437.txt',
    28591: 'windows-observed/cp28591.txt',
}


class TableError(ValueError):
    pass


def _records(raw):
    """The fields of each non-empty record, comments and the DOS end-of-file
    byte dropped.  The comments are in the page's own encoding, so the file
    is read as bytes and only what comes before ';' is decoded."""
    raw = raw.split(b'\x1a', 1)[0]
    for line in raw.split(b'\n'):
        fields = line.split(b';', 1)[0].decode('ascii').split()
        if fields:
            yield fields


def parse_table(raw):
    """Parse a WindowsBestFit-format table.

    Returns a dict with 'codepage', 'default' (the Unicode default character,
    as an int), 'single' {byte: code point}, 'lead' (set of lead bytes),
    'double' {(lead, trail): code point} and 'wide' {code point: bytes}."""
    table = {'codepage': None, 'default': 0x3f, 'single': {}, 'lead': set(),
             'double': {}, 'wide': {}}
    records = list(_records(raw))
    i = 0

    def take(count, what):
        nonlocal i
        rows = records[i:i + count]
        if len(rows) != count or any(r[0].isalpha() for r in rows):
            raise TableError(f'{what}: expected {count} records')
        i += count
        return rows

    while i < len(records):
        tag, args = records[i][0], records[i][1:]
        i += 1
        if tag == 'CODEPAGE':
            table['codepage'] = int(args[0])
        elif tag == 'CPINFO':
            table['default'] = int(args[2], 16)
        elif tag == 'MBTABLE':
            for byte, code in take(int(args[0]), tag):
                table['single'][int(byte, 16)] = int(code, 16)
        elif tag == 'MBINVALID':
            # Only what MB_ERR_INVALID_CHARS refuses; flags 0 reads these
            # bytes through MBTABLE like any other.
            take(int(args[0]), tag)
        elif tag == 'DBCSRANGE':
            for _ in range(int(args[0])):
                first, last = (int(x, 16) for x in records[i][:2])
                i += 1
                for lead in range(first, last + 1):
                    head = records[i]
                    i += 1
                    if head[0] != 'DBCSTABLE':
                        raise TableError(f'lead byte {lead:#x}: no DBCSTABLE')
                    table['lead'].add(lead)
                    for trail, code in take(int(head[1]), 'DBCSTABLE'):
                        table['double'][(lead, int(trail, 16))] = int(code, 16)
        elif tag == 'WCTABLE':
            for code, value in take(int(args[0]), tag):
                v = int(value, 16)
                table['wide'][int(code, 16)] = bytes([v >> 8, v & 0xff]) if v > 0xff else bytes([v])
        elif tag == 'ENDCODEPAGE':
            break
        else:
            raise TableError(f'unknown section {tag}')
    return table


class CodePage:
    """One Windows code page: decode as MultiByteToWideChar(flags 0) does,
    encode by exact round trips only."""

    def __init__(self, table):
        self.number = table['codepage']
        self.default = chr(table['default'])
        self.lead = frozenset(table['lead'])
        self.single = {b: chr(c) for b, c in table['single'].items()}
        # Windows fills the unused trail bytes of some lead bytes (85, 86,
        # EB, EC, EF in 932) with an explicit U+30FB; that is the default
        # character, not a character of the page, so it counts as lost.
        self.double = {pair: chr(c) for pair, c in table['double'].items()
                       if chr(c) != self.default or pair == (0x81, 0x45)}
        self.encoding = {}
        for code, raw in table['wide'].items():
            ch = chr(code)
            if self._decode_one(raw) == ch:
                self.encoding[ch] = raw
        # A character some bytes decode to but the WCTABLE does not list
        # cannot be written by Windows; it has no exact encoding here.
        if not self.lead:
            self._single_map = {b: ch for b, ch in self.single.items()}
            self._translate = {b: ch for b, ch in self.single.items() if chr(b) != ch}

    def _decode_one(self, raw):
        if len(raw) == 1:
            return self.single.get(raw[0])
        return self.double.get((raw[0], raw[1]))

    def decode(self, data):
        """(text, lost): lost is True when any byte became the default
        character because the page has no character for it."""
        if not self.lead:
            # Every byte of the single-byte pages we use is mapped; a table
            # with a hole would give the default character.
            if len(self._single_map) == 256:
                return data.decode('latin-1').translate(self._translate), False
            out = [self._single_map.get(b) for b in data]
            lost = None in out
            return ''.join(ch if ch is not None else self.default for ch in out), lost
        out = []
        lost = False
        i, n = 0, len(data)
        single, double, lead, default = self.single, self.double, self.lead, self.default
        while i < n:
            b = data[i]
            if b in lead:
                # A lead byte takes the next byte whatever it is.
                if i + 1 < n:
                    ch = double.get((b, data[i + 1]))
                    i += 2
                else:
                    ch = None
                    i += 1
            else:
                ch = single.get(b)
                i += 1
            if ch is None:
                ch = default
                lost = True
            out.append(ch)
        return ''.join(out), lost

    def encode(self, text):
        """The bytes of `text`; UnicodeEncodeError when a character has no
        exact round trip in this page."""
        out = bytearray()
        enc = self.encoding
        for pos, ch in enumerate(text):
            raw = enc.get(ch)
            if raw is None:
                raise UnicodeEncodeError(f'windows-{self.number}', text, pos, pos + 1,
                                         'no exact round trip')
            out += raw
        return bytes(out)


class EucJpWindows:
    """EUC-JP as Windows' code page 51932 reads it: a JIS X 0208 row/cell
    pair (two bytes A1-FE) goes through the CP932 table, 8E xx is a
    half-width katakana, ASCII is ASCII.  Anything else (8F three-byte JIS X
    0212, a lone high byte, a bad pair) is a lost byte: the reading gives
    U+30FB, as the 932 table it borrows does.  Encoding is the exact inverse,
    so the CP932 mappings for ～ ∥ － ￠ ￡ ￢ hold here too."""

    number = 51932

    def __init__(self, cp932):
        self.cp932 = cp932
        self.default = cp932.default
        self.encoding = {}
        for ch, raw in cp932.encoding.items():
            euc = self._from_sjis(raw)
            if euc is not None:
                self.encoding[ch] = euc
        # Characters whose preferred CP932 code lies beyond row 94 (the IBM
        # extensions at FA-FC) still have a code in NEC's copy at rows 89-92.
        for (lead, trail), ch in cp932.double.items():
            if ch not in self.encoding:
                euc = self._from_sjis(bytes([lead, trail]))
                if euc is not None and self.decode(euc) == (ch, False):
                    self.encoding[ch] = euc

    @staticmethod
    def _from_sjis(raw):
        if len(raw) == 1:
            b = raw[0]
            if b < 0x80:
                return raw
            if 0xa1 <= b <= 0xdf:
                return bytes([0x8e, b])
            return None
        lead, trail = raw
        if not (0x81 <= lead <= 0x9f or 0xe0 <= lead <= 0xef) or trail < 0x40 or trail == 0x7f or trail > 0xfc:
            return None
        row = (lead - 0x81 if lead <= 0x9f else lead - 0xc1) * 2 + 1
        if trail >= 0x9f:
            row += 1
            cell = trail - 0x9e
        else:
            cell = trail - 0x3f - (1 if trail > 0x7f else 0)
        if not (1 <= row <= 94 and 1 <= cell <= 94):
            return None
        return bytes([row + 0xa0, cell + 0xa0])

    @staticmethod
    def _to_sjis(row, cell):
        lead = (row + 1) // 2 + (0x80 if row <= 62 else 0xc0)
        if row % 2:
            trail = cell + 0x3f + (1 if cell >= 64 else 0)
        else:
            trail = cell + 0x9e
        return lead, trail

    def decode(self, data):
        out = []
        lost = False
        i, n = 0, len(data)
        double = self.cp932.double
        while i < n:
            b = data[i]
            ch = None
            if b < 0x80:
                ch = chr(b)
                i += 1
            elif b == 0x8e and i + 1 < n and 0xa1 <= data[i + 1] <= 0xdf:
                ch = chr(0xff61 + data[i + 1] - 0xa1)
                i += 2
            elif 0xa1 <= b <= 0xfe and i + 1 < n and 0xa1 <= data[i + 1] <= 0xfe:
                ch = double.get(self._to_sjis(b - 0xa0, data[i + 1] - 0xa0))
                i += 2
            else:
                i += 1
            if ch is None:
                ch = self.default
                lost = True
            out.append(ch)
        return ''.join(out), lost

    def encode(self, text):
        out = bytearray()
        for pos, ch in enumerate(text):
            raw = self.encoding.get(ch)
            if raw is None:
                raise UnicodeEncodeError('windows-51932', text, pos, pos + 1, 'no JIS X 0208 code')
            out += raw
        return bytes(out)


_cache = {}


def codepage(number):
    """The code page `number` (932, 1252, 437, 28591 or 51932), read once."""
    if number not in _cache:
        if number == 51932:
            _cache[number] = EucJpWindows(codepage(932))
        else:
            with open(os.path.join(DATA_ROOT, TABLE_FILES[number]), 'rb') as f:
                _cache[number] = CodePage(parse_table(f.read()))
    return _cache[number]
