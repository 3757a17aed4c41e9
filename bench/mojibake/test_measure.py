"""Checks of the scorer's reading of our output and of its figures."""

import pytest

import measure


@pytest.mark.parametrize('text, expected', [
    ('3:7\t縺薙ｓ\tこん\tutf8-as-cp932\tsure\n',
     [(3, 7, '縺薙ｓ', 'こん', 'utf8-as-cp932', False)]),
    ('1:1\t縺・\tこ�\tutf8-as-cp932\tuncertain\r\n12:40\tA\tB\tx\tsure\n',
     [(1, 1, '縺・', 'こ�', 'utf8-as-cp932', True), (12, 40, 'A', 'B', 'x', False)]),
    # the verdict moved before the text, no column, and a heading line
    ('repaired stretches:\n5\tuncertain\t縺・\tこ�\n',
     [(5, 0, '縺・', 'こ�', '', True)]),
    ('', []),
])
def test_parse_explain(text, expected):
    got = [(s.line, s.column, s.before, s.after, s.chain, s.uncertain) for s in measure.parse_explain(text)]
    assert got == expected


def test_split_output_keeps_nel_and_line_separators():
    # A garbled line holds U+0085 and U+2028; only LF ends a line.
    data = 'a\x85b\u2028c\nd\r\n'.encode()
    assert measure.split_output(data) == ['a\x85b\u2028c', 'd']


@pytest.mark.parametrize('expected, got, matched, total', [
    (['こんにちは'], ['こんにちは'], 5, 5),
    (['こんにちは'], ['こん�ちは'], 4, 5),
    (['こんにちは'], ['縺薙ｓ縺ｫ縺｡縺ｯ'], 0, 5),
    (['abc こ'], ['abc'], 0, 1),          # ASCII does not count
    (['こんにちは', 'ab'], ['こんにち', 'ab'], 4, 5),
])
def test_non_ascii_back(expected, got, matched, total):
    assert measure.non_ascii_back(expected, got) == (matched, total)


def stretch(before, uncertain):
    return measure.Stretch(1, 1, before, '', '', uncertain)


@pytest.mark.parametrize('stretches, markers, share', [
    ([stretch('縺・', True), stretch('縺薙ｓ', False)], ['・'], 1.0),
    ([stretch('縺・', True), stretch('縺・', False)], ['・'], 0.5),
    ([stretch('縺', True), stretch('縺薙ｓ', False)], [], 0.5),   # 'ignore' leaves no mark
    ([stretch('縺薙ｓ', False)], ['・'], None),
])
def test_uncertain_share(stretches, markers, share):
    assert measure.uncertain_share(stretches, markers) == share
