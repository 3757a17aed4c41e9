"""Python's codec machinery: the "quornel-" codecs with their incremental
encoders and decoders, and the error handlers for Python's own codecs."""

import codecs
import io

import pytest

import quornel

JAPANESE = "ＡＢＣ株式会社の～資料－①髙橋\n" * 3 + "半角ｶﾀｶﾅ and ASCII\n"


@pytest.mark.parametrize("name", ["quornel-cp932", "quornel-euc-jp", "quornel-51932", "quornel-shift_jis",
                                  "quornel-iso-2022-jp", "QUORNEL-CP932", "quornel_utf_8"])
def test_codecs_are_found_by_name(name):
    info = codecs.lookup(name)
    assert info.name.startswith("quornel-")
    text = "あいう"
    assert codecs.decode(codecs.encode(text, name), name) == text


def test_unknown_names_find_no_codec():
    with pytest.raises(LookupError):
        codecs.lookup("quornel-cp932x")
    with pytest.raises(LookupError):
        codecs.lookup("quornel-")


@pytest.mark.parametrize("encoding", ["cp932", "euc-jp", "iso-2022-jp", "utf-8", "utf-16", "utf-16be"])
def test_incremental_decoding_in_chunks_of_every_size_equals_decoding_whole(encoding):
    # What each carries: 51932 has no NEC or IBM extensions, 50220 writes
    # half-width katakana full width.
    text = JAPANESE if encoding not in ("euc-jp", "iso-2022-jp") else JAPANESE.replace("髙", "高").replace("①", "1")
    if encoding == "iso-2022-jp":
        text = text.replace("ｶﾀｶﾅ", "カタカナ")
    data = quornel.encode(text, encoding)
    whole = quornel.decode(data, encoding)
    assert whole == text
    for size in range(1, 12):
        decoder = codecs.getincrementaldecoder("quornel-" + encoding)()
        pieces = [decoder.decode(data[i : i + size]) for i in range(0, len(data), size)]
        pieces.append(decoder.decode(b"", final=True))
        assert "".join(pieces) == whole, size


@pytest.mark.parametrize("encoding", ["cp932", "iso-2022-jp", "utf-16"])
def test_incremental_encoding_in_chunks_equals_encoding_whole(encoding):
    whole = quornel.encode(JAPANESE, encoding, errors="replace")
    for size in (1, 2, 5):
        encoder = codecs.getincrementalencoder("quornel-" + encoding)("replace")
        pieces = [encoder.encode(JAPANESE[i : i + size]) for i in range(0, len(JAPANESE), size)]
        pieces.append(encoder.encode("", final=True))
        assert b"".join(pieces) == whole, size


def test_an_iso_2022_jp_line_that_ends_shifted_goes_on_shifted():
    decoder = codecs.getincrementaldecoder("quornel-iso-2022-jp")()
    assert decoder.decode(b"\x1b$B$\"") == "あ"
    assert decoder.decode(b"$$\x1b(Bx", final=True) == "いx"
    encoder = codecs.getincrementalencoder("quornel-iso-2022-jp")()
    assert encoder.encode("あ") + encoder.encode("い") + encoder.encode("", final=True) == b"\x1b$B$\"$$\x1b(B"


def test_a_failure_in_a_chunk_is_placed_in_the_bytes_the_exception_holds():
    decoder = codecs.getincrementaldecoder("quornel-cp932")()
    assert decoder.decode(b"ab\x82") == "ab"
    with pytest.raises(UnicodeDecodeError) as info:
        decoder.decode(b"\x7fcd")
    e = info.value
    assert e.object[e.start : e.end] == b"\x82"


def test_a_decoder_that_failed_starts_again_unshifted():
    decoder = codecs.getincrementaldecoder("quornel-iso-2022-jp")()
    assert decoder.decode(b"\x1b$B") == ""
    with pytest.raises(UnicodeDecodeError):
        decoder.decode(b"\xff\xff")
    assert decoder.decode(b"AB", True) == "AB"


def test_a_handler_may_resume_at_a_position_counted_from_the_end():
    codecs.register_error("test-resume-from-end", lambda e: ("[X]", e.end - len(e.object)))
    assert b"A\xa0B".decode("quornel-cp932", "test-resume-from-end") == "A[X]B"


def test_files_and_text_wrappers(tmp_path):
    path = tmp_path / "a.txt"
    with open(path, "w", encoding="quornel-cp932", newline="") as f:
        f.write(JAPANESE)
    assert path.read_bytes() == quornel.encode(JAPANESE, "cp932")
    with open(path, encoding="quornel-cp932", newline="") as f:
        assert f.read() == JAPANESE
    text = "株式会社の資料\nカタカナ\n" * 100
    wrapper = io.TextIOWrapper(io.BytesIO(quornel.encode(text, "iso-2022-jp")), encoding="quornel-iso-2022-jp")
    assert wrapper.read() == text


@pytest.mark.parametrize(
    "errors, expected",
    [
        ("strict", None),
        ("replace", b"a?b"),
        ("ignore", b"ab"),
        ("quornel-best-fit", b"a?b"),
        ("quornel-lookalike", b"a\x81\x5cb"),
        ("backslashreplace", b"a\\u2014b"),
        ("xmlcharrefreplace", b"a&#8212;b"),
    ],
)
def test_codec_errors_include_pythons_own_handlers(errors, expected):
    if expected is None:
        with pytest.raises(UnicodeEncodeError) as info:
            "a—b".encode("quornel-cp932", errors)
        assert (info.value.start, info.value.end) == (1, 2)
    else:
        assert "a—b".encode("quornel-cp932", errors) == expected


def test_decoding_errors_through_pythons_handlers():
    assert b"ab\x82\x7fcd".decode("quornel-cp932", "backslashreplace") == "ab\\x82\x7fcd"
    assert b"a\xffb".decode("quornel-utf-8", "surrogateescape") == "a\udcffb"
    assert "a\udcffb".encode("quornel-utf-8", "surrogateescape") == b"a\xffb"


@pytest.mark.parametrize(
    "text, encoding, expected",
    [
        ("～です", "shift_jis", b"\x81\x60\x82\xc5\x82\xb7"),
        ("—剝", "cp932", b"\x81\x5c\x94\x8d"),
        ("－∥￠", "euc_jp", "\u2212\u2016\u00a2".encode("euc_jp")),
        ("～", "iso2022_jp", "\u301c".encode("iso2022_jp")),
        ("①", "shift_jis", b"1"),  # the compatibility form
        ("髙", "shift_jis", b"?"),  # nothing else
        ("\u301c", "cp932", b"\x81\x60"),
    ],
)
def test_lookalike_handler_for_pythons_codecs(text, encoding, expected):
    assert text.encode(encoding, errors="quornel-lookalike") == expected


def test_best_fit_handler_writes_what_windows_writes():
    assert "é".encode("cp932", errors="quornel-best-fit") == b"e"
    # Python's single-byte codecs name themselves "charmap" in the error.
    assert "Ā".encode("cp1252", errors="quornel-best-fit") == b"A"
    assert codecs.getincrementalencoder("cp1252")("quornel-best-fit").encode("Ā") == b"A"
    # One default character for a character beyond the BMP, not one per
    # UTF-16 unit, as quornel.encode writes.
    assert "🍣".encode("cp932", errors="quornel-lookalike") == quornel.encode("🍣", "cp932", errors="replace") == b"?"
    assert "—".encode("cp932", errors="quornel-best-fit") == b"?"
    with pytest.raises(UnicodeDecodeError):
        b"\xff".decode("utf-8", errors="quornel-best-fit")


def test_pandas_round_trip(tmp_path):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"name": ["～", "－", "—", "剝", "ｶﾞ"], "n": [1, 2, 3, 4, 5]})
    for encoding, expected in (("shift_jis", ["〜", "−", "―", "剥", "ｶﾞ"]), ("cp932", ["～", "－", "―", "剥", "ｶﾞ"])):
        path = tmp_path / f"{encoding}.csv"
        frame.to_csv(path, encoding=encoding, errors="quornel-lookalike", index=False)
        back = pandas.read_csv(path, encoding="quornel-cp932" if encoding == "cp932" else encoding)
        assert list(back["name"]) == expected
        assert list(back["n"]) == [1, 2, 3, 4, 5]
