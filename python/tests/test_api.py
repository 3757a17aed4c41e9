"""The module's interface: filters, apply, encode/decode, guess, check,
width and truncate, their results and their errors."""

import json

import pytest

import quornel

MIXED = (
    "abc\u301C\uFF5E\u2212\uFF0D\u2014\u2015\u00A2\uFFE0\u2016\u2225\n"
    "\u525D\u5265\U00020B9F\u9AD9 \u304B\u3099\u304C \uFF76\uFF9E\uFF8A\uFF9F\n"
    "e\u0301\u00E9 \uAC00\u1100\u1161 \U0001F600 \u2460\u2170 \u00A5\u203E\n"
)


def test_filters_are_the_plugins_ten_with_their_short_names():
    filters = quornel.filters()
    assert [f.index for f in filters] == list(range(10))
    assert [f.short_name for f in filters[:3]] == ["cp932", "cp932-reverse", "jisx0208"]
    assert filters[6].short_name == "nfc" and filters[6].name == "NFC正規化"
    assert all(isinstance(f.description, str) and f.description for f in filters)


@pytest.mark.parametrize(
    "filter_, text, expected",
    [
        ("nfc", "か\u3099", "が"),
        (6, "か\u3099", "が"),
        ("6", "か\u3099", "が"),
        ("nfd", "が", "か\u3099"),
        ("cp932", "\u2014\u525D", "\u2015\u5265"),
        ("jisx0208-reverse", "\uFF5E\uFF0D", "\u301C\u2212"),
        ("jisx0213-to-0208", "\u525D", "\u5265"),
        # U+0000 ends no piece: the text on both sides is filtered and it stays.
        ("nfc", "か\u3099\0か\u3099", "が\0が"),
        ("nfc", "", ""),
    ],
)
def test_apply(filter_, text, expected):
    assert quornel.apply(filter_, text) == expected


def test_apply_returns_text_it_leaves_alone_as_the_same_object():
    text = "これは変わらない文章です。" * 10
    assert quornel.apply("nfc", text) is text
    astral = "𠮟られる"
    assert quornel.apply("nfc", astral) is astral


@pytest.mark.parametrize(
    "filter_, error, words",
    [
        (9, ValueError, "asks a person"),
        ("sjis-replace", ValueError, "asks a person"),
        ("nope", ValueError, "unknown filter 'nope'"),
        (10, ValueError, "unknown filter"),
        (-1, ValueError, "unknown filter"),
        (1.5, TypeError, "argument 'filter'"),
        (True, TypeError, "argument 'filter'"),
    ],
)
def test_apply_refuses(filter_, error, words):
    with pytest.raises(error, match=words):
        quornel.apply(filter_, "x")


def test_an_unknown_filter_names_the_known_ones():
    with pytest.raises(ValueError) as info:
        quornel.apply("nfkc", "x")
    assert "nfc" in str(info.value) and "jisx0213-to-0208" in str(info.value)


def test_text_arguments_must_be_str_and_data_bytes():
    for call in (
        lambda: quornel.apply("nfc", b"x"),
        lambda: quornel.encode(b"x", "cp932"),
        lambda: quornel.check(b"x"),
        lambda: quornel.width(None),
        lambda: quornel.truncate(1, 2),
    ):
        with pytest.raises(TypeError, match="must be str"):
            call()
    for call in (lambda: quornel.decode("x", "cp932"), lambda: quornel.guess("x")):
        with pytest.raises(TypeError, match="bytes-like"):
            call()
    with pytest.raises(TypeError, match="argument 'encoding'"):
        quornel.encode("x", 932.0)


@pytest.mark.parametrize(
    "text, encoding, errors, expected",
    [
        ("～です", "shift_jis", "strict", b"\x81\x60\x82\xc5\x82\xb7"),  # shift_jis is 932 here
        ("～です", 932, "strict", b"\x81\x60\x82\xc5\x82\xb7"),
        ("～です", "cp932", "strict", b"\x81\x60\x82\xc5\x82\xb7"),
        ("—剝", "cp932", "lookalike", b"\x81\x5c\x94\x8d"),
        ("\u301C", "cp932", "lookalike", b"\x81\x60"),
        ("—剝", "cp932", "best-fit", b"??"),
        ("—剝", "cp932", "replace", b"??"),
        ("a—剝b", "cp932", "ignore", b"ab"),
        ("é", "cp932", "best-fit", b"e"),
        ("é", "cp932", "lookalike", b"e"),
        ("é", "windows-1252", "strict", b"\xe9"),
        ("あ", "euc-jp", "strict", b"\xa4\xa2"),
        ("あ", 51932, "strict", b"\xa4\xa2"),
        ("あ", "iso-2022-jp", "strict", b"\x1b$B$\"\x1b(B"),
        ("あ𠮟", "utf-8", "strict", "あ𠮟".encode("utf-8")),
        ("あ", "utf-16le", "strict", b"\x42\x30"),
        ("あ", "utf-8-sig", "strict", b"\xef\xbb\xbf\xe3\x81\x82"),
        ("a\udcffb", "cp932", "replace", b"a?b"),
        ("a\udcffb", "cp932", "best-fit", b"a?b"),
        ("a\udcffb", "utf-8", "ignore", b"ab"),
        ("a\0b", "cp932", "strict", b"a\0b"),
    ],
)
def test_encode(text, encoding, errors, expected):
    assert quornel.encode(text, encoding, errors) == expected


@pytest.mark.parametrize(
    "data, encoding, errors, expected",
    [
        (b"\x82\xa0", "cp932", "strict", "あ"),
        (b"\x81\x60", 932, "strict", "～"),
        (b"a\0b", "cp932", "strict", "a\0b"),
        (b"a\0b", "utf-8", "strict", "a\0b"),
        (b"ab\x82\x7fcd", "cp932", "replace", "ab\ufffd\x7fcd"),
        (b"ab\x82\x7fcd", "cp932", "ignore", "ab\x7fcd"),
        (b"ab\xe3\x81cd", "utf-8", "replace", "ab\ufffdcd"),
        (b"ab\xff\xfecd", "utf-8", "replace", "ab\ufffd\ufffdcd"),
        (b"\xef\xbb\xbfx", "utf-8-sig", "strict", "x"),
        (b"\xef\xbb\xbfx", "utf-8", "strict", "\ufeffx"),
        (b"\xfe\xff\x30\x42", "utf-16", "strict", "あ"),
        (b"\xff\xfe\x42\x30", "utf-16", "strict", "あ"),
        (b"\x00\xd8\x41\x00", "utf-16le", "replace", "\ufffdA"),
        (b"\x1b$B$\"\x1b(B", "iso-2022-jp", "strict", "あ"),
        # Bytes all ASCII are not always ASCII text.
        (b"ab", "utf-16le", "strict", "\u6261"),
        (b"+AGEAYgBj-", "utf-7", "strict", "abc"),
        (b"ab\0c", "cp932", "strict", "ab\0c"),
        (bytearray(b"\xa4\xa2"), "euc-jp", "strict", "あ"),
        (memoryview(b"\xa4\xa2"), "euc-jp", "strict", "あ"),
    ],
)
def test_decode(data, encoding, errors, expected):
    assert quornel.decode(data, encoding, errors) == expected


@pytest.mark.parametrize(
    "text, encoding, start, end",
    [
        ("ab—c", "cp932", 2, 3),
        ("𠮟—", "cp932", 0, 1),  # an astral character is one position
        ("x𠮟y—", "cp932", 1, 2),
        ("あ\udcffい", "utf-8", 1, 2),
        ("\udcff", "cp932", 0, 1),
        ("é", "shift_jis", 0, 1),
    ],
)
def test_encode_strict_raises_with_the_true_place(text, encoding, start, end):
    with pytest.raises(UnicodeEncodeError) as info:
        quornel.encode(text, encoding)
    e = info.value
    assert (e.encoding, e.object, e.start, e.end) == (encoding, text, start, end)
    assert e.reason
    quornel.encode(text[: e.start], encoding)  # all before it goes


@pytest.mark.parametrize(
    "data, encoding, start, end",
    [
        (b"ab\x82\x7fcd", "cp932", 2, 3),
        (b"ab\x82", "cp932", 2, 3),
        (b"ab\xe3\x81cd", "utf-8", 2, 4),
        (b"ab\xc0\xafcd", "utf-8", 2, 3),
        (b"ab\xe3\x81", "utf-8", 2, 4),
        (b"\x41\x00\x00\xdc", "utf-16le", 2, 4),
        (b"\x41\x00\x42", "utf-16le", 2, 3),
        (b"\xa4", "euc-jp", 0, 1),
    ],
)
def test_decode_strict_raises_with_the_true_place(data, encoding, start, end):
    with pytest.raises(UnicodeDecodeError) as info:
        quornel.decode(data, encoding)
    e = info.value
    assert (e.encoding, e.object, e.start, e.end) == (encoding, data, start, end)
    assert e.reason


def test_unknown_encodings_and_errors():
    with pytest.raises(LookupError, match=r"unknown encoding cp932x \(did you mean cp932"):
        quornel.encode("x", "cp932x")
    with pytest.raises(LookupError, match="99999"):
        quornel.decode(b"x", 99999)
    with pytest.raises(ValueError, match="unknown errors 'loose'"):
        quornel.encode("x", "cp932", errors="loose")
    with pytest.raises(ValueError, match="unknown errors 'lookalike'"):
        quornel.decode(b"x", "cp932", errors="lookalike")


@pytest.mark.parametrize(
    "data, expected",
    [
        ("これは日本語の文章です。".encode("cp932"), ("cp932", None, "shift_jis")),
        ("①これは日本語の文章です。".encode("cp932"), ("cp932", None, "shift_jis")),
        ("これは日本語の文章です。".encode("euc_jp"), ("quornel-euc-jp", None, "euc-jp")),
        ("これは日本語の文章です。".encode("iso2022_jp"), ("quornel-iso-2022-jp", None, "iso-2022-jp")),
        ("これは日本語の文章です。".encode("utf-8"), ("utf-8", None, "utf-8")),
        ("\ufeffこれ".encode("utf-8"), ("utf-8-sig", None, "utf-8-sig")),
        ("これ".encode("utf-16"), ("utf-16", None, "utf-16")),
        ("\ufeffこれは日本語の文章です。".encode("utf-16-be"), ("utf-16", None, "utf-16")),
        (b"plain", ("ascii", None, "ascii")),
        (b"ab\x82\x7fcd\n", (None, None, None)),
        (b"\xa6\xa1", ("quornel-euc-jp", None, "euc-jp")),
    ],
)
def test_guess(data, expected):
    g = quornel.guess(data)
    assert (g.encoding, g.alternative, g.command_line) == expected
    if g.encoding is not None:
        # Python's codec of that name reads the bytes as decode() does with
        # the command line's name.
        assert data.decode(g.encoding) == quornel.decode(data, g.command_line)


def test_guess_says_when_two_readings_are_too_close():
    assert quornel.guess(b"\xe0\xa1") == quornel.Guess("cp932", "quornel-euc-jp", 2, "shift_jis")


def test_check_finds_what_the_rules_flag():
    # The default: what code page 932 cannot carry, with the look-alike the
    # filters write for it.
    findings = quornel.check("x\u301Cy \u525D\u2122\n", language="en")
    assert [(f.line, f.column, f.end_column, f.rule, f.replacement) for f in findings] == [
        (1, 2, 3, "shift_jis", "\uFF5E"),
        (1, 5, 6, "shift_jis", "\u5265"),
        (1, 6, 7, "shift_jis", None),
    ]
    assert findings[2].message == "\u2122 U+2122 TRADE MARK SIGN (code page 932 has no look-alike)"
    # Both sides by glyph, code point and name, the names in the language asked for.
    assert findings[0].message == "\u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE"
    japanese = quornel.check("x\u301Cy\n", language="ja_JP.UTF-8")
    assert japanese[0].message == "\u301C U+301C 波ダッシュ \u2192 \uFF5E U+FF5E 全角チルダ"
    findings = quornel.check("x\u301Cy \u525D\n", rules=["cp932", "jisx0213-to-0208", "ansi"], language="en")
    assert [(f.line, f.column, f.end_column, f.rule) for f in findings] == [
        (1, 2, 3, "ansi"),
        (1, 5, 6, "cp932"),
        (1, 5, 6, "jisx0213-to-0208"),
        (1, 5, 6, "ansi"),
    ]
    assert findings[1].text == "\u525D" and findings[1].replacement == "\u5265"
    assert findings[0].replacement is None
    assert findings[0].message == "\u301C U+301C WAVE DASH (code page 932 has no look-alike)"


def test_check_rules_and_their_errors():
    assert {"shift_jis", "cp932", "nfc", "ansi", "jis-charset", "hankaku-kana", "spacing-marks"} <= set(
        quornel.check_rules())
    assert "sjis-replace" not in quornel.check_rules()
    assert [f.replacement for f in quornel.check("ｶﾞ", rules=["hankaku-kana"])] == ["ガ"]
    assert [(f.column, f.end_column) for f in quornel.check("𠮟か\u3099", rules=["nfc"])] == [(2, 4)]
    with pytest.raises(ValueError, match="unknown rule 'nope'"):
        quornel.check("x", rules=["nope"])
    with pytest.raises(TypeError):
        quornel.check("x", rules="nfc")
    with pytest.raises(ValueError):
        quornel.check("x", codepage=0)
    assert quornel.check("€", rules=["ansi"], codepage=1252) == []
    assert len(quornel.check("€", rules=["ansi"], codepage=932)) == 1


def test_check_equals_the_command_line(run_quornel):
    for rules in (None, ["nfc", "nfd", "hankaku-kana", "jis-charset"], ["jisx0208", "sjis-auto"]):
        args = ["check", "--format", "json", "--input-encoding", "utf-8"]
        for rule in rules or []:
            args += ["--rule", rule]
        result = run_quornel(args + ["-"], MIXED.encode("utf-8"))
        assert result.returncode == 1, result.stderr
        expected = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
        got = quornel.check(MIXED, rules=rules)
        assert [
            (f.line, f.column, f.end_column, f.rule, f.text, f.replacement, f.message) for f in got
        ] == [
            (e["line"], e["column"], e["end_column"], e["rule"], e["text"], e["replacement"], e["message"])
            for e in expected
        ]


@pytest.mark.parametrize("index", range(9))
def test_apply_equals_the_command_line(run_quornel, index):
    result = run_quornel(["run", str(index)], MIXED.encode("utf-8"))
    assert result.returncode == 0, result.stderr
    assert quornel.apply(index, MIXED) == result.stdout.decode("utf-8")


@pytest.mark.parametrize(
    "text, columns",
    # An ambiguous character (é, the combining acute) takes two columns in
    # an East Asian layout.
    [("abc", 3), ("日本abc", 7), ("", 0), ("ｱｲｳ", 3), ("é", 2), ("e\u0301", 3)],
)
def test_width(text, columns):
    assert quornel.width(text) == columns


@pytest.mark.parametrize(
    "text, columns, expected",
    [
        ("日本語", 4, "日本"),
        ("日本語", 5, "日本"),
        ("abc", 10, "abc"),
        ("abc", 0, ""),
        ("e\u0301x", 1, ""),  # the mark goes with its base or not at all
        ("e\u0301x", 2, ""),
        ("e\u0301x", 3, "e\u0301"),
        ("a𠮟b", 3, "a𠮟"),
        ("a𠮟b", 2, "a"),
        ("か\u3099き", 4, "か\u3099"),  # a start of the text as given, not composed to が
    ],
)
def test_truncate(text, columns, expected):
    assert quornel.truncate(text, columns) == expected
    assert text.startswith(quornel.truncate(text, columns))
    assert quornel.width(quornel.truncate(text, columns)) <= columns


def test_truncate_refuses_negative_columns():
    with pytest.raises(ValueError):
        quornel.truncate("abc", -1)


@pytest.mark.parametrize(
    "call",
    [
        lambda t: quornel.apply("nfc", t),
        lambda t: quornel.check(t),
        lambda t: quornel.width(t),
        lambda t: quornel.truncate(t, 5),
        lambda t: quornel.repair(t),
        lambda t: quornel.may_be_garbled(t),
    ],
)
def test_surrogate_code_points_are_refused_where_utf16_cannot_carry_them(call):
    with pytest.raises(UnicodeEncodeError) as info:
        call("ab\ud83d\ude00")  # two code points, which UTF-16 would read as one
    assert (info.value.start, info.value.end) == (2, 3)


def test_dir_shows_the_interface():
    assert dir(quornel) == sorted(quornel.__all__ + ["__version__"])
    assert "os" not in dir(quornel) and "List" not in dir(quornel)
    for name in quornel.__all__:
        assert hasattr(quornel, name)


def test_fix_writes_what_check_fix_writes(run_quornel, tmp_path):
    assert quornel.fix("ｶﾀｶﾅとﾃﾞｰﾀ", rules=["hankaku-kana"]) == ("カタカナとデータ", [])
    text = "x\u301Cy \u525D\u2122\n"
    fixed = quornel.fix(text)
    assert fixed.text == "x\uFF5Ey \u5265\u2122\n"
    # ™ has no proposal and stays, found where it now is.
    assert [(f.line, f.column, f.rule, f.text) for f in fixed.findings] == [(1, 6, "shift_jis", "\u2122")]
    path = tmp_path / "a.txt"
    path.write_text(text, encoding="utf-8")
    assert run_quornel(["check", "--no-config", "--fix", str(path)], b"").returncode == 1
    assert path.read_text(encoding="utf-8") == fixed.text
    clean = "日本語の文章です。"
    assert quornel.fix(clean).text is clean
