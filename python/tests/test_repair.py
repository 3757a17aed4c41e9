"""repair, may_be_garbled and the ZIP name repair: the garbled forms people
meet, places in code points, the command line's answers on the same lines,
and archives written and refused."""

import io
import os
import stat
import struct
import zlib
import zipfile

import pytest

import quornel

# Garbled as people meet it, what was written, and the wrong reading.
GARBLED = [
    ("縺薙ｓ縺ｫ縺｡縺ｯ", "こんにちは", "UTF-8 read as CP932"),
    ("‚±‚ñ‚É‚¿‚Í", "こんにちは", "Shift_JIS read as Windows-1252"),
    # Windows-1252 reads 81 as U+0081, which shows as nothing.
    ("ã\x81“ã‚“ã\x81«ã\x81¡ã\x81¯", "こんにちは", "UTF-8 read as Windows-1252"),
    ("ƒtƒ@ƒCƒ‹.txt", "ファイル.txt", "Shift_JIS read as Windows-1252"),
    ("､ｳ､ｳ", "ここ", "EUC-JP read as CP932"),
    ("$B$3$s$K$A$O(B", "こんにちは", "ISO-2022-JP without its escape bytes"),
]

# Lines for the comparison with the command line: the table's, a clean
# one, characters beyond the BMP before garbled stretches, a garbled field
# beside a clean one, and UTF-8 read as CP932 by a program that wrote ・
# for the pairs it could not read (データベース, テスト) or kept CP932's
# U+F8F0 for A0 (プログラム): stretches whose repair is a guess.
LINES = [g for g, _, _ in GARBLED] + [
    "これは普通の文章です。",
    "😀𠮟 縺薙ｓ縺ｫ縺｡縺ｯ 😀 ‚±‚ñ‚É‚¿‚Í",
    "名前: 縺薙ｓ縺ｫ縺｡縺ｯ、住所: 東京都",
    "繝・繝ｼ繧ｿ繝吶・ｼ繧ｹ",
    "繝・繧ｹ繝・",
    "繝励Ο繧ｰ繝ｩ繝\uf8f0",
]


def spliced(text, changes):
    """The text with each change's `after` in place of its stretch."""
    out, at = [], 0
    for c in changes:
        assert at <= c.start < c.end <= len(text)
        out += [text[at : c.start], c.after]
        at = c.end
    return "".join(out) + text[at:]


@pytest.mark.parametrize("garbled, written, chain", GARBLED)
def test_repairs_the_common_wrong_readings(garbled, written, chain):
    result = quornel.repair(garbled)
    assert result.text == written
    assert [(c.chain, c.sure) for c in result.changes] == [(chain, True)]
    change = result.changes[0]
    assert garbled[change.start : change.end] == change.before
    assert spliced(garbled, result.changes) == written
    assert 0.99 <= change.confidence <= 1


def test_clean_text_comes_back_as_the_same_object_and_a_clean_field_stays():
    clean = "これは普通の文章です。ASCII too.\n"
    result = quornel.repair(clean)
    assert result.text is clean and result.changes == []
    assert not quornel.may_be_garbled("plain ASCII")
    assert quornel.may_be_garbled("縺薙ｓ縺ｫ縺｡縺ｯ")
    line = "名前: 縺薙ｓ縺ｫ縺｡縺ｯ、住所: 東京都"
    result = quornel.repair(line)
    assert result.text == "名前: こんにちは、住所: 東京都"
    assert [(c.start, c.end) for c in result.changes] == [(4, 13)]


def test_places_are_code_points_after_characters_beyond_the_bmp():
    # Each of 😀 and 𠮟 is two UTF-16 units and one code point.
    text = "😀𠮟 縺薙ｓ縺ｫ縺｡縺ｯ 😀 ‚±‚ñ‚É‚¿‚Í"
    result = quornel.repair(text)
    assert [(c.start, c.end) for c in result.changes] == [(3, 12), (15, 25)]
    assert [text[c.start : c.end] for c in result.changes] == [c.before for c in result.changes]
    assert result.text == "😀𠮟 こんにちは 😀 こんにちは"


def test_min_confidence_leaves_out_what_is_less_sure():
    text = "\n".join(LINES)
    uncertain = []
    for least in (0, 0.9, 0.999):
        changes = quornel.repair(text, min_confidence=least).changes
        assert all(c.confidence >= least for c in changes)
        uncertain.append(sum(not c.sure for c in changes))
    assert uncertain[0] > uncertain[1] > uncertain[2]


@pytest.mark.parametrize(
    "value, error",
    [(-0.1, ValueError), (1.5, ValueError), (float("nan"), ValueError), ("0.5", TypeError), (True, TypeError)],
)
def test_min_confidence_must_be_a_number_from_0_to_1(value, error):
    with pytest.raises(error, match="min_confidence"):
        quornel.repair("x", min_confidence=value)


def _visible(text):
    # As --explain shows a stretch: controls as <U+XXXX>.
    return "".join(f"<U+{ord(c):04X}>" if ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 else c for c in text)


@pytest.mark.parametrize("min_confidence", [None, 0, 0.9])
def test_repair_equals_the_command_line(run_quornel, min_confidence):
    # The command line is given the threshold each time: its own default
    # need not be the engine's, which repair() takes (None).
    text = "\n".join(LINES) + "\n"
    given = quornel._quornel._MIN_CONFIDENCE if min_confidence is None else min_confidence
    options = ["--min-confidence", repr(given)]
    repaired = run_quornel(["repair", *options, "-"], text.encode("utf-8"))
    assert repaired.returncode == 0, repaired.stderr
    explained = run_quornel(["repair", "--explain", *options, "-"], text.encode("utf-8"))
    assert explained.returncode == 0, explained.stderr

    result = quornel.repair(text) if min_confidence is None else quornel.repair(text, min_confidence=min_confidence)
    assert result.text == repaired.stdout.decode("utf-8")
    ours = []
    for c in result.changes:
        line_start = text.rfind("\n", 0, c.start) + 1
        place = f"(standard input):{text.count(chr(10), 0, c.start) + 1}:{c.start - line_start + 1}"
        ours.append("\t".join([place, _visible(c.before), _visible(c.after), c.chain,
                               "sure" if c.sure else "uncertain", f"{int(c.confidence * 100)}%"]))
    assert ours == explained.stdout.decode("utf-8").splitlines()


# ---- ZIP -------------------------------------------------------------------

def _zip(entries):
    """An archive of (raw name, data, flags, method) entries, as a writer
    on Japanese Windows makes it: the names stored as given, so a name in
    CP932 goes without the UTF-8 flag (zipfile would write UTF-8)."""
    out, central = b"", b""
    for name, data, flags, method in entries:
        stored = zlib.compress(data)[2:-4] if method == 8 else data
        crc = zlib.crc32(data)
        fields = struct.pack("<HHHHHIIIHH", 20, flags, method, 0, 0x21, crc, len(stored), len(data), len(name), 0)
        central += b"PK\1\2" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, len(out)) + name
        out += b"PK\3\4" + fields + name + stored
    end = struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, len(entries), len(entries), len(central), len(out), 0)
    return out + central + end


ENTRIES = [
    ("報告書/".encode("cp932"), b"", 0, 0),
    ("報告書/売上表.csv".encode("cp932"), "月,売上\n1,100\n".encode("cp932") * 50, 0, 8),
    (b"readme.txt", b"ASCII names stay as they are\n", 0, 0),
    ("既に正しい名前.txt".encode("utf-8"), b"flagged UTF-8\n", 0x800, 0),
]


def test_repair_zip_bytes_gives_names_every_reader_reads():
    archive, changes = quornel.repair_zip_bytes(_zip(ENTRIES))
    assert changes == [
        quornel.ZipNameChange("報告書/".encode("cp932"), "報告書/", "CP932"),
        quornel.ZipNameChange("報告書/売上表.csv".encode("cp932"), "報告書/売上表.csv", "CP932"),
    ]
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        assert z.namelist() == ["報告書/", "報告書/売上表.csv", "readme.txt", "既に正しい名前.txt"]
        assert z.testzip() is None
        assert [z.read(name) for name in z.namelist()] == [data for _, data, _, _ in ENTRIES]


def test_repair_zip_writes_the_repaired_archive_and_keeps_the_mode(tmp_path):
    src = tmp_path / "古い.zip"
    src.write_bytes(_zip(ENTRIES))
    dst = tmp_path / "new.zip"
    changes = quornel.repair_zip(src, str(dst))
    assert dst.read_bytes() == quornel.repair_zip_bytes(src.read_bytes())[0]
    assert len(changes) == 2
    # In place: the file replaced keeps its permission bits, and the second
    # run has nothing left to rename.
    os.chmod(dst, 0o640)
    assert quornel.repair_zip(dst, dst) == []
    assert stat.S_IMODE(os.stat(dst).st_mode) == 0o640
    assert sorted(p.name for p in tmp_path.iterdir()) == ["new.zip", "古い.zip"]


def _mismatched_names():
    archive = bytearray(_zip(ENTRIES[1:2]))
    archive[30] ^= 1  # the first byte of the local header's name
    return bytes(archive)


@pytest.mark.parametrize(
    "data, words",
    [
        (b"not an archive at all", "not a ZIP archive"),
        (_zip(ENTRIES)[:-10], "not a ZIP archive"),
        (_mismatched_names(), "entry 1: local header name does not match"),
    ],
)
def test_a_damaged_archive_raises_value_error_and_writes_nothing(tmp_path, data, words):
    src = tmp_path / "damaged.zip"
    src.write_bytes(data)
    with pytest.raises(ValueError, match=words):
        quornel.repair_zip(src, tmp_path / "out.zip")
    assert [p.name for p in tmp_path.iterdir()] == ["damaged.zip"]
    with pytest.raises(ValueError, match=words):
        quornel.repair_zip_bytes(data)


def test_repair_zip_argument_types():
    with pytest.raises(TypeError, match="bytes-like"):
        quornel.repair_zip_bytes("PK")
    with pytest.raises(TypeError):
        quornel.repair_zip(3.5, "out.zip")
