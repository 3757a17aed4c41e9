"""Garbling chains: how a line of Japanese text ends up as mojibake.

A chain writes a line in its original encoding and reads the bytes back
with one or more wrong readings; between two readings the garbled text is
saved as UTF-8 (the way a garbled CSV gets opened, saved and opened again).

The variant says which program did the reading:
  lossless  Windows (MultiByteToWideChar, flags 0); only lines where no
            byte was lost
  dot       Windows, lines where code page 932 lost bytes and wrote its
            default character U+30FB (・)
  fffd      Python's codecs with errors='replace' (U+FFFD)
  question  the same, the U+FFFD then written out as '?'
  ignore    Python's codecs with errors='ignore' (the bytes just vanish)
"""

from dataclasses import dataclass

import winpages

LOSSLESS = 'lossless'
LOSSY_VARIANTS = ('dot', 'fffd', 'question', 'ignore')
VARIANT_LABELS = {
    'lossless': 'lossless',
    'dot': 'lossy ・ (Windows)',
    'fffd': 'lossy U+FFFD',
    'question': 'lossy ?',
    'ignore': 'lossy, dropped',
}
MARKERS = {'dot': '\u30fb', 'fffd': '\ufffd', 'question': '?'}


@dataclass(frozen=True)
class Reader:
    name: str
    windows: int | None   # Windows code page that reads it, if any
    python: str           # Python codec that stands for other programs

    @property
    def python_can_lose(self):
        return self.python not in ('latin-1', 'cp437', 'ascii')


READERS = {r.name: r for r in (
    Reader('cp932', 932, 'cp932'),
    Reader('cp1252', 1252, 'cp1252'),
    Reader('latin1', 28591, 'latin-1'),
    Reader('cp437', 437, 'cp437'),
    Reader('eucjp', 51932, 'euc_jp'),
    Reader('utf8', None, 'utf-8'),
    Reader('ascii', None, 'ascii'),
)}


@dataclass(frozen=True)
class Chain:
    name: str
    original: str
    readers: tuple
    why: str = ''


CHAINS = [
    Chain('utf8-as-cp932', 'utf8', ('cp932',),
          'UTF-8 file opened by a Japanese Windows program (Excel, Notepad before 2019)'),
    Chain('utf8-as-cp1252', 'utf8', ('cp1252',), 'UTF-8 opened on a Western Windows'),
    Chain('utf8-as-latin1', 'utf8', ('latin1',), 'UTF-8 stored in or read as ISO-8859-1'),
    Chain('utf8-as-cp437', 'utf8', ('cp437',), 'ZIP entry names written as UTF-8 without the flag'),
    Chain('cp932-as-cp1252', 'cp932', ('cp1252',), 'Shift_JIS opened on a Western Windows'),
    Chain('cp932-as-latin1', 'cp932', ('latin1',), 'Shift_JIS read as ISO-8859-1'),
    Chain('cp932-as-cp437', 'cp932', ('cp437',), 'ZIP made on Japanese Windows, unpacked elsewhere'),
    Chain('cp932-as-eucjp', 'cp932', ('eucjp',), 'Shift_JIS read by a Unix program set to EUC-JP'),
    Chain('eucjp-as-cp932', 'eucjp', ('cp932',), 'EUC-JP (old Unix, mail, web) opened on Windows'),
    Chain('utf8-as-eucjp', 'utf8', ('eucjp',), 'UTF-8 read by a program set to EUC-JP'),
    Chain('eucjp-as-cp1252', 'eucjp', ('cp1252',), 'EUC-JP opened on a Western Windows'),
    Chain('utf8-as-cp932-twice', 'utf8', ('cp932', 'cp932'), 'the garbled text saved as UTF-8 and opened again'),
    Chain('utf8-as-cp1252-twice', 'utf8', ('cp1252', 'cp1252'), 'the classic double encoding'),
    Chain('utf8-as-cp932-then-cp1252', 'utf8', ('cp932', 'cp1252'),
          'a file garbled on Japanese Windows, saved as UTF-8, opened on a Western one'),
    Chain('utf8-as-latin1-twice', 'utf8', ('latin1', 'latin1'),
          'UTF-8 converted from Latin-1 twice (PHP utf8_encode, MySQL latin1 columns)'),
    Chain('cp932-as-cp1252-twice', 'cp932', ('cp1252', 'cp1252'),
          'a Shift_JIS CSV opened in Western Excel, saved as UTF-8, opened again'),
    Chain('iso2022jp-no-esc', 'iso2022jp-no-esc', ('ascii',),
          'ISO-2022-JP mail whose ESC bytes a program or a copy dropped'),
    Chain('cp932-as-utf8', 'cp932', ('utf8',),
          'Shift_JIS opened by a program that assumes UTF-8 (editors, Python 3, browsers)'),
    Chain('eucjp-as-utf8', 'eucjp', ('utf8',), 'EUC-JP opened by a program that assumes UTF-8'),
]
CHAINS_BY_NAME = {c.name: c for c in CHAINS}


def encode_original(line, original):
    """The bytes of `line` in the original encoding; UnicodeEncodeError when
    the line holds a character that encoding has no exact code for."""
    if original == 'utf8':
        return line.encode('utf-8')
    if original == 'cp932':
        return winpages.codepage(932).encode(line)
    if original == 'eucjp':
        # The inverse of Windows' 51932 reading (JIS X 0208 through the CP932
        # table), so ～ stays ～ and lines with a character outside JIS X
        # 0208 plus NEC's rows are dropped rather than mapped.
        return winpages.codepage(51932).encode(line)
    if original == 'iso2022jp-no-esc':
        return line.encode('iso2022_jp').replace(b'\x1b', b'')
    raise ValueError(f'unknown original encoding {original}')


def read(data, reader, variant):
    """(text, lost): `data` read by `reader` as the program of `variant`."""
    if variant in (LOSSLESS, 'dot') and reader.windows is not None:
        return winpages.codepage(reader.windows).decode(data)
    try:
        return data.decode(reader.python), False
    except UnicodeDecodeError:
        pass
    if variant == 'ignore':
        return data.decode(reader.python, 'ignore'), True
    text = data.decode(reader.python, 'replace')
    if variant == 'question':
        text = text.replace('\ufffd', '?')
    return text, True


def garble(line, chain, variant=LOSSLESS):
    """(text, lost) for `line` through `chain` as read by `variant`, or None
    when the line cannot be written in the chain's original encoding."""
    if isinstance(chain, str):
        chain = CHAINS_BY_NAME[chain]
    try:
        data = encode_original(line, chain.original)
    except UnicodeEncodeError:
        return None
    lost_any = False
    text = None
    for k, name in enumerate(chain.readers):
        if k:
            data = text.encode('utf-8')
        text, lost = read(data, READERS[name], variant)
        lost_any |= lost
    return text, lost_any


def variants(chain):
    """The variants a chain has: lossless always; 'dot' when Windows' 932
    can lose bytes in it and every reading is a Windows one; the Python
    variants when some Python codec of the chain can refuse bytes."""
    readers = [READERS[n] for n in chain.readers]
    out = [LOSSLESS]
    if 'cp932' in chain.readers and all(r.windows in (932, 1252, 437, 28591) for r in readers):
        out.append('dot')
    if any(r.python_can_lose for r in readers):
        out += ['fffd', 'question', 'ignore']
    return out


def markers(chain, variant):
    """The strings a lost byte leaves in the final text of `chain`: the
    variant's marker, and that marker garbled by the readings after the one
    that wrote it.  Empty for 'ignore', which leaves nothing."""
    marker = MARKERS.get(variant)
    if marker is None:
        return set()
    found = {marker}
    for start in range(1, len(chain.readers)):
        text = marker
        for name in chain.readers[start:]:
            text, _ = read(text.encode('utf-8'), READERS[name], variant)
        found.add(text)
    return found


def already_garbled(line):
    """True when `line` is UTF-8 that was read as CP1252, Latin-1 or CP437
    before it reached us: written back in that page it is valid UTF-8 saying
    something else.  A few source pages hold such lines ('haciÃ©ndolo' in
    the Spanish manual); they are neither clean text nor a fair original."""
    for number in (1252, 28591, 437):
        try:
            data = winpages.codepage(number).encode(line)
        except UnicodeEncodeError:
            continue
        if data.isascii():
            return False
        try:
            if data.decode('utf-8') != line:
                return True
        except UnicodeDecodeError:
            continue
    return False


def mixed_line(clean, original, garbled, clean_first):
    """A CSV-like record joining a clean field and a garbled one, and the
    record the repair should give back."""
    if clean_first:
        return f'{clean},{garbled}', f'{clean},{original}'
    return f'{garbled},{clean}', f'{original},{clean}'
