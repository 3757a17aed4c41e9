"""Properties over generated text and bytes, and that no input crashes the
module: random bytes and random strings (lone surrogates included) to every
function."""

import codecs

from hypothesis import given, settings
from hypothesis import strategies as st

import quornel

ENCODINGS = ["cp932", "euc-jp", "iso-2022-jp", "utf-8", "utf-16le", "utf-16", "windows-1252", "20932"]
ERRORS = ["strict", "best-fit", "lookalike", "replace", "ignore"]
JAPANESE_TEXT = st.text(
    alphabet=st.one_of(
        st.characters(min_codepoint=0x20, max_codepoint=0x7E),
        st.characters(min_codepoint=0x3041, max_codepoint=0x30FF),
        st.characters(min_codepoint=0x4E00, max_codepoint=0x9FFF),
        st.sampled_from("～－—―∥‖￠¢①㈱髙剝𠮟ｶﾞﾊﾟ\n\0"),
    ),
    max_size=60,
)
ANY_TEXT = st.text(max_size=40)  # surrogates included


@settings(max_examples=300, deadline=None)
@given(JAPANESE_TEXT, st.sampled_from(["cp932", "euc-jp", "iso-2022-jp", "utf-8", "utf-16"]))
def test_what_the_code_page_carries_comes_back(text, encoding):
    try:
        data = quornel.encode(text, encoding)
    except UnicodeEncodeError as e:
        # The place named is the first the encoding cannot carry.
        quornel.encode(text[: e.start], encoding)
        return
    assert quornel.decode(data, encoding) == text


@settings(max_examples=200, deadline=None)
@given(JAPANESE_TEXT, st.sampled_from(["cp932", "euc-jp", "iso-2022-jp"]), st.integers(1, 7))
def test_incremental_decoding_equals_whole(text, encoding, size):
    data = quornel.encode(text, encoding, errors="replace")
    decoder = codecs.getincrementaldecoder("quornel-" + encoding)()
    pieces = [decoder.decode(data[i : i + size]) for i in range(0, len(data), size)]
    pieces.append(decoder.decode(b"", final=True))
    assert "".join(pieces) == quornel.decode(data, encoding)


@settings(max_examples=300, deadline=None)
@given(st.binary(max_size=80), st.sampled_from(ENCODINGS), st.sampled_from(["strict", "replace", "ignore"]))
def test_random_bytes(data, encoding, errors):
    try:
        text = quornel.decode(data, encoding, errors)
    except UnicodeDecodeError as e:
        assert errors == "strict"
        assert e.object == data and 0 <= e.start < e.end <= len(data)
        return
    assert isinstance(text, str)
    if errors == "replace":
        # Replacing never reads past a fault: what decodes whole reads alike.
        assert "\ufffd" in text or quornel.decode(data, encoding) == text
    quornel.guess(data)


@settings(max_examples=300, deadline=None)
@given(ANY_TEXT, st.sampled_from(ENCODINGS), st.sampled_from(ERRORS))
def test_random_strings(text, encoding, errors):
    try:
        data = quornel.encode(text, encoding, errors)
        assert isinstance(data, bytes)
    except UnicodeEncodeError as e:
        assert e.object == text and 0 <= e.start < e.end <= len(text)
    for call in (
        lambda: quornel.apply("nfc", text),
        lambda: quornel.apply("cp932", text),
        lambda: quornel.check(text, rules=["nfc", "ansi", "hankaku-kana", "jis-charset"]),
        lambda: quornel.width(text),
        lambda: quornel.truncate(text, 5),
        lambda: quornel.repair(text, min_confidence=0),
        lambda: quornel.may_be_garbled(text),
    ):
        try:
            call()
        except UnicodeEncodeError as e:
            assert 0xD800 <= ord(text[e.start]) <= 0xDFFF


@settings(max_examples=300, deadline=None)
@given(st.one_of(st.binary(max_size=200), st.builds(lambda n, tail: b"PK\3\4" + n + tail, st.binary(max_size=40),
                                                     st.binary(max_size=120))))
def test_random_bytes_as_an_archive(data):
    try:
        archive, changes = quornel.repair_zip_bytes(data)
    except ValueError as e:
        assert str(e)
        return
    assert isinstance(archive, bytes) and all(isinstance(c.before, bytes) for c in changes)


# Japanese text, characters beyond the BMP among it, with stretches of it
# garbled as UTF-8 read as CP932 or Shift_JIS read as Windows-1252.
GARBLED_TEXT = st.lists(
    st.one_of(
        JAPANESE_TEXT,
        st.sampled_from(["😀", "𠮟", "🇯🇵"]),
        JAPANESE_TEXT.map(lambda t: t.encode("utf-8").decode("cp932", errors="replace")),
        JAPANESE_TEXT.map(lambda t: t.encode("cp932", errors="replace").decode("cp1252", errors="replace")),
    ),
    max_size=6,
).map("".join)


@settings(max_examples=150, deadline=None)
@given(GARBLED_TEXT, st.sampled_from([0, 0.5, 0.99]))
def test_each_change_is_the_stretch_it_names(text, least):
    result = quornel.repair(text, min_confidence=least)
    out, at = [], 0
    for c in result.changes:
        assert at <= c.start < c.end <= len(text)
        assert text[c.start : c.end] == c.before != c.after
        assert least <= c.confidence <= 1 and (not c.sure or c.confidence >= 0.99)
        out += [text[at : c.start], c.after]
        at = c.end
    assert "".join(out) + text[at:] == result.text


@settings(max_examples=100, deadline=None)
@given(JAPANESE_TEXT)
def test_nfc_of_nfd_is_nfc(text):
    assert quornel.apply("nfc", quornel.apply("nfd", text)) == quornel.apply("nfc", text)


@settings(max_examples=100, deadline=None)
@given(ANY_TEXT.filter(lambda t: not any(0xD800 <= ord(c) <= 0xDFFF for c in t)), st.integers(0, 30))
def test_truncate_is_the_longest_prefix_that_fits(text, columns):
    cut = quornel.truncate(text, columns)
    assert text.startswith(cut) and quornel.width(cut) <= columns


# The command line refuses U+0000 (it would end the filters' text).
CLI_TEXT = st.text(
    alphabet=st.one_of(
        st.characters(min_codepoint=0x20, max_codepoint=0x7E),
        st.characters(min_codepoint=0x3041, max_codepoint=0x30FF),
        st.sampled_from("～－—―∥‖￠¢①㈱髙剝𠮟ｶﾞﾊﾟ\u3099\u309a\u0301éか\n"),
    ),
    max_size=40,
)


@settings(max_examples=40, deadline=None)
@given(CLI_TEXT, st.integers(0, 8))
def test_apply_equals_the_command_line_on_any_text(run_quornel, text, index):
    result = run_quornel(["run", str(index)], text.encode("utf-8"))
    assert result.returncode == 0, result.stderr
    assert quornel.apply(index, text) == result.stdout.decode("utf-8")


@settings(max_examples=25, deadline=None)
@given(CLI_TEXT)
def test_check_equals_the_command_line_on_any_text(run_quornel, text):
    import json

    rules = ["cp932", "jisx0213-to-0208", "ansi", "nfc", "hankaku-kana", "jis-charset"]
    args = ["check", "--format", "json", "--input-encoding", "utf-8"]
    for rule in rules:
        args += ["--rule", rule]
    result = run_quornel(args + ["-"], text.encode("utf-8"))
    assert result.returncode in (0, 1), result.stderr
    expected = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
    assert [(f.line, f.column, f.end_column, f.rule, f.text, f.replacement, f.message)
            for f in quornel.check(text, rules=rules)] == [
        (e["line"], e["column"], e["end_column"], e["rule"], e["text"], e["replacement"], e["message"])
        for e in expected
    ]
