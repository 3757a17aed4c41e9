"""Japanese text that survives the trip between Windows, the web and JIS.

Text read from Windows files (～ U+FF5E, － U+FF0D, ∥, ①, ㈱, 髙) cannot be
written as ``shift_jis``, ``euc_jp`` or ``iso2022_jp``, and text from the web
and from Macs (— U+2014, •, é, 剝, 𠮟) cannot be written as ``cp932``. quornel
gives Python the filters that remap such characters to look-alikes the other
side has, NFC and NFD, Windows-exact code pages, an encoding guess and checks:

>>> import quornel
>>> "～です".encode("shift_jis", errors="quornel-lookalike")
b'\\x81`\\x82\\xc5\\x82\\xb7'
>>> quornel.encode("—剝", "cp932", errors="lookalike")
b'\\x81\\\\\\x94\\x8d'
>>> quornel.apply("nfc", "か\\u3099")
'が'

Importing quornel registers codecs named ``"quornel-" + name`` for every
encoding it knows (``open(path, encoding="quornel-cp932")``) and the error
handlers ``"quornel-best-fit"`` and ``"quornel-lookalike"`` for Python's own
codecs.

Text that was read in the wrong encoding (文字化け) is read back as it was
written, and ZIP archives made on Japanese Windows get names every tool reads:

>>> quornel.repair("縺薙ｓ縺ｫ縺｡縺ｯ").text
'こんにちは'
"""

from __future__ import annotations

import os
from typing import List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _quornel

_quornel._load(os.path.dirname(os.path.abspath(__file__)))

from . import _codecs  # noqa: E402  (registers the codecs and error handlers)

__version__ = "5.0.0.2"

__all__ = [
    "Change",
    "Filter",
    "Finding",
    "Fix",
    "Guess",
    "Repair",
    "ZipNameChange",
    "apply",
    "check",
    "check_rules",
    "decode",
    "encode",
    "filters",
    "fix",
    "guess",
    "may_be_garbled",
    "repair",
    "repair_zip",
    "repair_zip_bytes",
    "truncate",
    "width",
]


def __dir__() -> List[str]:
    """The interface, not the names it is built from (os, typing's)."""
    return sorted(__all__ + ["__version__"])


class Filter(NamedTuple):
    """One of the plug-in's filters: ``apply`` takes its index or short name."""

    index: int
    short_name: str
    name: str
    description: str


class Guess(NamedTuple):
    """The encoding ``guess`` finds, as the name of a codec Python reads it
    with exactly as quornel does (``data.decode(g.encoding)``): ``encoding``
    is None when nothing reads the bytes; ``alternative`` is the runner-up
    when the two are too close to call, and ``undecided_bytes`` how many
    bytes they read differently. ``command_line`` is the name ``quornel
    guess`` prints, which ``decode`` takes."""

    encoding: Optional[str]
    alternative: Optional[str]
    undecided_bytes: int
    command_line: Optional[str] = None


class Fix(NamedTuple):
    """What ``fix`` made: the text with every proposal written, and the
    findings that remain in it."""

    text: str
    findings: List["Finding"]


class Finding(NamedTuple):
    """A place ``check`` finds: 1-based line and columns counted in code
    points (``end_column`` is the column after it), the rule, the characters,
    what to write instead (None when there is nothing to propose) and the
    message ``quornel check`` prints."""

    line: int
    column: int
    end_column: int
    rule: str
    text: str
    replacement: Optional[str]
    message: str


class Change(NamedTuple):
    """A stretch ``repair`` changed: ``text[start:end]`` (code points of the
    text given) was ``before`` and reads ``after``. ``chain`` names the wrong
    reading that made it (``"UTF-8 read as CP932"``); ``confidence`` (0-1) is
    the chance that ``after`` is what was written; ``sure`` says the repair
    is certain (the wrong reading lost no bytes, and the confidence is at
    least 0.99), as ``quornel repair --explain`` prints sure or uncertain."""

    start: int
    end: int
    before: str
    after: str
    chain: str
    confidence: float
    sure: bool


class Repair(NamedTuple):
    """What ``repair`` gives: the repaired text and the changes, in order."""

    text: str
    changes: List[Change]


class ZipNameChange(NamedTuple):
    """An entry ``repair_zip`` renamed: its name as the archive stored it
    (bytes), the name it has now, and how the old one was read (``"CP932"``,
    ``"EUC-JP"``, ``"UTF-8"``, ``"CP437"``, or ``"Unicode Path field"`` where
    the archive kept the name in that field)."""

    before: bytes
    after: str
    how: str


# A named tuple made from the module's plain one without parsing arguments.
_tuple_new = tuple.__new__


def _need_str(value: object, argument: str, function: str) -> None:
    if not isinstance(value, str):
        raise TypeError(f"{function}() argument '{argument}' must be str, not {type(value).__name__}")


def _need_bytes(value: object, argument: str, function: str) -> None:
    if isinstance(value, str) or not isinstance(value, (bytes, bytearray, memoryview)):
        try:
            if isinstance(value, str):
                raise TypeError
            memoryview(value)  # any other object with a buffer of bytes
        except TypeError:
            raise TypeError(
                f"{function}() argument '{argument}' must be a bytes-like object, not {type(value).__name__}"
            ) from None


def _encoding_name(encoding: object, function: str) -> str:
    if isinstance(encoding, bool) or not isinstance(encoding, (str, int)):
        raise TypeError(
            f"{function}() argument 'encoding' must be str or int (a code page), not {type(encoding).__name__}"
        )
    return str(encoding)


def filters() -> List[Filter]:
    """The plug-in's filters, in index order (filter 9 asks a person and
    cannot be applied)."""
    return [Filter(*f) for f in _quornel._filters()]


# apply is the compiled module's own: a call costs no more than a call of
# unicodedata.normalize (see its docstring).
apply = _quornel.apply


def encode(text: str, encoding: Union[str, int], errors: str = "strict") -> bytes:
    """``text`` in ``encoding`` (any name ``quornel run --output-encoding``
    takes: ``"cp932"``, ``"shift_jis"``, ``"euc-jp"``, ``"iso-2022-jp"``,
    ``"utf-8"``, ..., or a code page number such as ``51932``), converted as
    Windows converts.

    ``errors``: ``"strict"`` raises UnicodeEncodeError at the first character
    the encoding does not write as itself; ``"best-fit"`` writes what
    WideCharToMultiByte writes (a look-alike, else the default character);
    ``"lookalike"`` first tries what the look-alike filters write (2, 0, then
    4: ～ → 〜 for Shift_JIS, — → ― for CP932, 剝 → 剥), then best fit;
    ``"replace"`` writes ``?``; ``"ignore"`` leaves the character out. An
    unknown encoding raises LookupError with the closest names."""
    _need_str(text, "text", "encode")
    name = _encoding_name(encoding, "encode")
    if not isinstance(errors, str):
        raise TypeError(f"encode() argument 'errors' must be str, not {type(errors).__name__}")
    if name.lower().replace("_", "-") == "utf-8-sig":
        return b"\xef\xbb\xbf" + _quornel._encode(text, "utf-8", errors)
    return _quornel._encode(text, name, errors)


def decode(data: bytes, encoding: Union[str, int], errors: str = "strict") -> str:
    """``data`` (bytes or any bytes-like object) read in ``encoding`` (any
    name ``quornel run --input-encoding`` takes, or a code page number), as
    Windows reads it.

    ``errors``: ``"strict"`` raises UnicodeDecodeError with the bytes that do
    not decode; ``"replace"`` reads U+FFFD for them; ``"ignore"`` leaves them
    out. U+0000 is read as any other character. ``"utf-8-sig"`` drops a
    leading byte order mark."""
    _need_bytes(data, "data", "decode")
    name = _encoding_name(encoding, "decode")
    if not isinstance(errors, str):
        raise TypeError(f"decode() argument 'errors' must be str, not {type(errors).__name__}")
    if name.lower().replace("_", "-") == "utf-8-sig":
        view = memoryview(data).cast("B")
        if view[:3] == b"\xef\xbb\xbf":
            data = view[3:]
        name = "utf-8"
    return _quornel._decode(data, name, errors)


# Python's names for what the guess finds, where Python's own codec reads
# differently: its shift_jis is JIS X 0208 alone (no ①), where Windows'
# code page 932 (Python's cp932) is meant; for EUC-JP and ISO-2022-JP as
# Windows reads them (the NEC and IBM rows) Python has only quornel's codecs.
_PYTHON_READS = {"shift_jis": "cp932", "euc-jp": "quornel-euc-jp", "iso-2022-jp": "quornel-iso-2022-jp"}


def guess(data: bytes) -> Guess:
    """The encoding of ``data`` as ``quornel guess`` finds it, as a codec
    name Python reads it with exactly as quornel does: ``"utf-8"``,
    ``"utf-8-sig"`` and ``"utf-16"`` (by their byte order marks),
    ``"cp932"`` (Shift_JIS as Windows writes it), ``"quornel-euc-jp"``,
    ``"quornel-iso-2022-jp"``, ``"ascii"``, or None when none of them reads
    it; ``command_line`` keeps the name ``quornel guess`` prints
    (``"shift_jis"``, ``"euc-jp"``, ...), which ``decode`` takes."""
    if type(data) is not bytes:
        _need_bytes(data, "data", "guess")
    encoding, alternative, undecided = _quornel._guess(data)
    return _tuple_new(Guess, (_PYTHON_READS.get(encoding, encoding), _PYTHON_READS.get(alternative, alternative),
                              undecided, encoding))


def check_rules() -> List[str]:
    """The names of the rules ``check`` takes."""
    return list(_quornel._check_rules())


def check(
    text: str, rules: Optional[Sequence[str]] = None, codepage: int = 932, language: Optional[str] = None
) -> List[Finding]:
    """Every place in ``text`` where a rule finds a character that will break
    somewhere, as ``quornel check --format json`` reports it. ``rules``: names
    from ``check_rules()`` (by default shift_jis, each character the code
    page cannot carry, with the look-alike the filters write for it, and
    mojibake, text read in the wrong encoding, with its repair);
    ``codepage`` is the code page of the ``shift_jis`` and ``ansi`` rules.
    Each finding's ``message`` names both sides by glyph, code point and
    name (``〜 U+301C WAVE DASH → ～ U+FF5E FULLWIDTH TILDE``), in
    ``language`` (``"ja"`` gives ``波ダッシュ``, ``全角チルダ``; a locale name
    such as ``"ja_JP.UTF-8"`` does too); by default in the language the
    environment asks for (``LANGUAGE``, ``LC_ALL``, ``LC_MESSAGES``,
    ``LANG``), as the command line's."""
    _need_str(text, "text", "check")
    if rules is None:
        names: List[str] = []
    else:
        if isinstance(rules, str):
            raise TypeError("check() argument 'rules' must be a sequence of rule names, not str")
        names = list(rules)
        for rule in names:
            if not isinstance(rule, str):
                raise TypeError(f"check() argument 'rules' must hold str, not {type(rule).__name__}")
        if not names:
            raise ValueError("check() argument 'rules' names no rule")
    if isinstance(codepage, bool) or not isinstance(codepage, int):
        raise TypeError(f"check() argument 'codepage' must be int, not {type(codepage).__name__}")
    if not 0 < codepage < 65536:
        raise ValueError(f"check() argument 'codepage' out of range: {codepage}")
    if language is not None and not isinstance(language, str):
        raise TypeError(f"check() argument 'language' must be str or None, not {type(language).__name__}")
    return [Finding(*f) for f in _quornel._check(text, names, codepage, language or "")]


def fix(
    text: str, rules: Optional[Sequence[str]] = None, codepage: int = 932, language: Optional[str] = None
) -> Fix:
    """``text`` with every proposal ``check`` makes written in, as ``quornel
    check --fix`` writes it (at each place, the proposal of the rule whose
    fix is the most specific), and the findings that remain in what it
    wrote: ``fix(text, rules=["hankaku-kana"])`` writes half-width katakana
    as full-width. ``rules``, ``codepage`` and ``language`` as for ``check``."""
    findings = check(text, rules, codepage, language)  # checks the arguments
    names = list(rules) if rules is not None else []
    if not any(f.replacement is not None for f in findings):
        return Fix(text, findings)
    fixed = _quornel._fix(text, names, codepage)
    return Fix(fixed, check(fixed, rules, codepage, language))


def width(text: str) -> int:
    """The columns ``text`` takes in an East Asian fixed-pitch layout: two
    for a full-width or ambiguous character, one for any other."""
    _need_str(text, "text", "width")
    return _quornel._width(text)


def truncate(text: str, columns: int) -> str:
    """The longest start of ``text`` that takes at most ``columns`` columns
    (as ``width`` counts them), never cutting a combining character sequence
    in two."""
    _need_str(text, "text", "truncate")
    if isinstance(columns, bool) or not isinstance(columns, int):
        raise TypeError(f"truncate() argument 'columns' must be int, not {type(columns).__name__}")
    if columns < 0:
        raise ValueError("truncate() argument 'columns' must not be negative")
    return _quornel._truncate(text, columns)


def _min_confidence(value: object) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"repair() argument 'min_confidence' must be a number, not {type(value).__name__}")
    if not (0 <= value <= 1):  # NaN too
        raise ValueError(f"repair() argument 'min_confidence' must be from 0 to 1, not {value!r}")
    return float(value)


def repair(text: str, min_confidence: float = _quornel._MIN_CONFIDENCE) -> Repair:
    """``text`` with every stretch that was read in the wrong encoding read
    back as it was written, as ``quornel repair`` does: UTF-8 read as CP932
    (縺薙ｓ縺ｫ縺｡縺ｯ), Shift_JIS read as Windows-1252 (‚±‚ñ‚É‚¿‚Í), UTF-8
    read as Windows-1252 or Latin-1, EUC-JP read as CP932 (､ｳ､ｳ),
    ISO-2022-JP that lost its escape bytes, and the like. A stretch is
    repaired only where the result reads as far likelier Japanese than what
    is there, so clean text, and a clean field beside a garbled one, stay
    as they are.

    Gives ``Repair(text, changes)``: the text (the same object when nothing
    changed) and each ``Change`` with its place in code points. A repair
    less sure than ``min_confidence`` (0-1; by default the engine's) is not
    made. A surrogate code point raises UnicodeEncodeError."""
    _need_str(text, "text", "repair")
    repaired, changes = _quornel._repair(text, _min_confidence(min_confidence))
    return _tuple_new(Repair, (repaired, [_tuple_new(Change, c) for c in changes]))


def may_be_garbled(text: str) -> bool:
    """Whether ``text`` holds a character some wrong reading makes and clean
    Japanese seldom has: a quick look, before ``repair``; without one there
    is nothing to repair."""
    _need_str(text, "text", "may_be_garbled")
    return _quornel._may_be_garbled(text)


def repair_zip_bytes(data: bytes) -> Tuple[bytes, List[ZipNameChange]]:
    """A ZIP archive (bytes or any bytes-like object) with its entry names
    repaired, and the entries renamed (see ``repair_zip``). Raises
    ValueError, with what is wrong and where, for bytes that are not a ZIP
    archive, a damaged one, or one it does not rewrite (split archives)."""
    _need_bytes(data, "data", "repair_zip_bytes")
    archive, changes = _quornel._repair_zip(data)
    return archive, [_tuple_new(ZipNameChange, c) for c in changes]


def repair_zip(src: Union[str, "os.PathLike[str]"], dst: Union[str, "os.PathLike[str]"]) -> List[ZipNameChange]:
    """Writes to ``dst`` the ZIP archive ``src`` with its entry names
    repaired, and gives the entries renamed.

    An entry without the UTF-8 flag holds its name in the writer's code
    page, which readers take for CP437: a name from Japanese Windows reads
    as mojibake. Each such name is read as UTF-8, CP932, EUC-JP or CP437
    (whichever reads it; of CP932 and EUC-JP the likelier Japanese), or
    taken from the archive's Unicode Path field, and written as UTF-8 with
    the flag set; the entries' data is copied byte for byte.

    ``dst`` is written beside itself and renamed into place only when whole
    (a file it replaces keeps its permission bits; a symbolic link has the
    file it points to replaced). For an archive that cannot be read or
    rewritten, ValueError says what is wrong and nothing is written. ``src``
    and ``dst`` may be the same file."""
    source = os.fspath(src)
    target = os.fsdecode(os.fspath(dst))
    with open(source, "rb") as f:
        data = f.read()
    archive, changes = repair_zip_bytes(data)
    _replace_file(target, archive)
    return changes


def _replace_file(path: str, data: bytes) -> None:
    # The new file is made with the mode open() would give it (0o666 less
    # the umask, which the system applies), under a name no one else holds;
    # an old file's permission bits go over to it before the rename.
    path = os.path.realpath(path)
    folder, name = os.path.split(path)
    while True:
        temporary = os.path.join(folder, f".{name}.{os.urandom(4).hex()}.tmp")
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0), 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        try:
            os.chmod(temporary, os.stat(path).st_mode & 0o7777)
        except FileNotFoundError:
            pass
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise
