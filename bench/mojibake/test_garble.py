"""Checks that the garbling gives what Windows and the other programs give.
Run: python3 -m pytest bench/mojibake"""

import pytest

import garble
import winpages


@pytest.mark.parametrize('line, chain, garbled', [
    ('こんにちは', 'utf8-as-cp932', '縺薙ｓ縺ｫ縺｡縺ｯ'),
    ('こんにちは', 'cp932-as-cp1252', '‚±‚ñ‚É‚¿‚Í'),
    # Latin-1 has no graphic for 81 93 82; they stay C1 controls.
    ('こんにちは', 'utf8-as-latin1', 'ã\x81\x93ã\x82\x93ã\x81«ã\x81¡ã\x81¯'),
    # Windows 1252 keeps 81 as U+0081 where Python's cp1252 refuses it.
    ('こんにちは', 'utf8-as-cp1252', 'ã\x81“ã‚“ã\x81«ã\x81¡ã\x81¯'),
    ('こんにちは', 'utf8-as-cp437', 'πüôπéôπü½πüíπü»'),
    ('こっ', 'eucjp-as-cp932', '､ｳ､ﾃ'),
    ('こんにちは', 'iso2022jp-no-esc', '$B$3$s$K$A$O(B'),
    ('こ', 'utf8-as-cp1252-twice', 'Ã£Â\x81â€œ'),
    ('こんにちは', 'utf8-as-cp932-then-cp1252', 'ç¸ºè–™ï½“ç¸ºï½«ç¸ºï½¡ç¸ºï½¯'),
    ('～', 'eucjp-as-cp1252', '¡Á'),
])
def test_lossless_chains(line, chain, garbled):
    assert garble.garble(line, chain) == (garbled, False)


# 'こ ' is E3 81 93 20: Windows pairs 93 with the space and writes one ・
# for both; Python's cp932 marks 93 alone and keeps the space.  'あ' ends on
# a lone lead byte.
@pytest.mark.parametrize('line, chain, variant, garbled', [
    ('こ ', 'utf8-as-cp932', 'dot', '縺・'),
    ('こ ', 'utf8-as-cp932', 'fffd', '縺\ufffd '),
    ('こ ', 'utf8-as-cp932', 'question', '縺? '),
    ('こ ', 'utf8-as-cp932', 'ignore', '縺 '),
    ('あ', 'utf8-as-cp932', 'dot', '縺・'),
    ('こ', 'utf8-as-cp1252', 'fffd', 'ã\ufffd“'),
    ('こんにちは', 'utf8-as-cp932-twice', 'dot', '邵ｺ阮呻ｽ鍋ｸｺ・ｫ邵ｺ・｡邵ｺ・ｯ'),
    ('こ', 'cp932-as-utf8', 'fffd', '\ufffd\ufffd'),
])
def test_lossy_readings(line, chain, variant, garbled):
    assert garble.garble(line, chain, variant) == (garbled, True)


def test_lossless_reading_reports_loss():
    # The lossless file takes only lines the Windows reading kept whole.
    assert garble.garble('あ', 'utf8-as-cp932') == ('縺・', True)


@pytest.mark.parametrize('data, text, lost', [
    (b'\x80\xa0\xfd\xfe\xff', '\x80\uf8f0\uf8f1\uf8f2\uf8f3', False),
    (b'\x81\x45', '・', False),          # the real KATAKANA MIDDLE DOT
    (b'\x85\x40', '・', True),           # a hole the table fills with U+30FB
    (b'\x81\x0a', '・', True),           # a lead byte takes even a control
    (b'\xf0\x40', '\ue000', False),      # user-defined area
    (b'\x87\x40', '①', False),
])
def test_cp932_reading(data, text, lost):
    assert winpages.codepage(932).decode(data) == (text, lost)


@pytest.mark.parametrize('text, data', [
    ('ⅰ', b'\xfa\x40'),      # Windows writes the IBM code, not NEC's EE EF
    ('￢', b'\x81\xca'),
    ('～', b'\x81\x60'),
])
def test_cp932_encoding_prefers_windows_codes(text, data):
    assert winpages.codepage(932).encode(text) == data


@pytest.mark.parametrize('number, text', [
    (932, '¥'),    # best fit only (to 5C)
    (932, '—'),    # U+2014: best fit to 815C, which reads back as U+2015
    (932, '〜'),   # U+301C: the Unix reading of 8160, not Windows'
    (1252, '∞'),   # best fit to '8'
    (51932, '〜'),
])
def test_encoding_refuses_best_fit(number, text):
    with pytest.raises(UnicodeEncodeError):
        winpages.codepage(number).encode(text)


@pytest.mark.parametrize('data, text, lost', [
    (b'\xa1\xc1', '～', False),      # JIS 1-33 through CP932 81 60
    (b'\x8e\xb1', 'ｱ', False),
    (b'\xad\xa1', '①', False),       # NEC row 13
    (b'\xa4', '・', True),
    (b'\x8f\xb0\xa1', '・亜', True),    # no JIS X 0212: 8F alone is lost
])
def test_eucjp_windows_reading(data, text, lost):
    assert winpages.codepage(51932).decode(data) == (text, lost)


def test_eucjp_encoding_round_trips():
    cp = winpages.codepage(51932)
    text = 'こんにちは～①ｱ漢字∥－'
    assert cp.decode(cp.encode(text)) == (text, False)


def test_single_byte_pages_read_every_byte():
    for number in (1252, 437, 28591):
        text, lost = winpages.codepage(number).decode(bytes(range(256)))
        assert len(text) == 256 and not lost


def test_unencodable_line_is_passed_over():
    assert garble.garble('〜', 'cp932-as-cp1252') is None
    assert garble.garble('〜', 'utf8-as-cp932') == ('縲・', True)


@pytest.mark.parametrize('chain, variants', [
    ('utf8-as-cp932', ['lossless', 'dot', 'fffd', 'question', 'ignore']),
    ('utf8-as-latin1', ['lossless']),
    ('utf8-as-cp1252', ['lossless', 'fffd', 'question', 'ignore']),
    ('cp932-as-eucjp', ['lossless', 'fffd', 'question', 'ignore']),
    ('iso2022jp-no-esc', ['lossless']),
])
def test_variants(chain, variants):
    assert garble.variants(garble.CHAINS_BY_NAME[chain]) == variants


@pytest.mark.parametrize('chain, variant, marks', [
    ('utf8-as-cp932', 'dot', {'・'}),
    ('utf8-as-cp932-then-cp1252', 'dot', {'・', 'ãƒ»'}),
    ('utf8-as-cp1252-twice', 'fffd', {'\ufffd', 'ï¿½'}),
    ('utf8-as-cp932', 'ignore', set()),
])
def test_markers(chain, variant, marks):
    assert garble.markers(garble.CHAINS_BY_NAME[chain], variant) == marks


@pytest.mark.parametrize('line, garbled', [
    ('haciÃ©ndolo', True),
    ('operationsâ\x80\x94that', True),       # through Latin-1
    ('haciéndolo', False),
    ('こんにちは', False),
    ('缺省的', False),    # CP932 bytes that happen to be valid UTF-8 are not checked
    ('plain', False),
])
def test_already_garbled(line, garbled):
    assert garble.already_garbled(line) == garbled


def test_mixed_line():
    assert garble.mixed_line('abc', 'こ', '縺・', True) == ('abc,縺・', 'abc,こ')
    assert garble.mixed_line('abc', 'こ', '縺・', False) == ('縺・,abc', 'こ,abc')


# A table in Microsoft's layout: CRLF, comments in the page's own bytes,
# a lead byte range, and the DOS end-of-file byte after the end.
FIXTURE = (b'CODEPAGE 999 ; \x82\xa0 test\r\n\r\nCPINFO 2 0x3f 0x30fb\r\n'
           b'MBTABLE 2\r\n0x41\t0x0041\t;A\r\n0xa1\t0xff61\t;\xa1\r\n'
           b'DBCSRANGE 1\r\n0x81 0x82\r\n'
           b'DBCSTABLE 1 ;LeadByte = 0x81\r\n0x40\t0x3000\r\n'
           b'DBCSTABLE 1 ;LeadByte = 0x82\r\n0x40\t0x30fb\r\n'
           b'WCTABLE 3\r\n0x0041\t0x41\r\n0x3000\t0x8140\r\n0xff21\t0x41\t;best fit\r\n'
           b'ENDCODEPAGE\r\n\x1a')


def test_parse_table_fixture():
    cp = winpages.CodePage(winpages.parse_table(FIXTURE))
    assert cp.number == 999 and cp.lead == {0x81, 0x82}
    assert cp.decode(b'A\xa1\x81\x40\x82\x40\x81') == ('A｡\u3000・・', True)
    assert cp.encoding == {'A': b'A', '\u3000': b'\x81\x40'}


def test_parse_table_rejects_short_section():
    with pytest.raises(winpages.TableError):
        winpages.parse_table(b'CODEPAGE 1\r\nMBTABLE 2\r\n0x41\t0x0041\r\nWCTABLE 0\r\n')
