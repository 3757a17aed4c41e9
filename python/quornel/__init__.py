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
"""

from __future__ import annotations

import os
from typing import List, NamedTuple, Optional, Sequence, Union

from . import _quornel

_quornel._load(os.path.dirname(os.path.abspath(__file__)))

from . import _codecs  # noqa: E402  (registers the codecs and error handlers)

__version__ = "5.0.0.2"

__all__ = [
    "Filter",
    "Finding",
    "Guess",
    "apply",
    "check",
    "check_rules",
    "decode",
    "encode",
    "filters",
    "guess",
    "truncate",
    "width",
]


class Filter(NamedTuple):
    """One of the plug-in's filters: ``apply`` takes its index or short name."""

    index: int
    short_name: str
    name: str
    description: str


class Guess(NamedTuple):
    """The encoding ``guess`` finds: ``encoding`` is None when nothing reads
    the bytes; ``alternative`` is the runner-up when the two are too close to
    call, and ``undecided_bytes`` how many bytes they read differently."""

    encoding: Optional[str]
    alternative: Optional[str]
    undecided_bytes: int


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


def guess(data: bytes) -> Guess:
    """The encoding of ``data`` as ``quornel guess`` finds it: ``"utf-8"``,
    ``"utf-8-sig"`` and ``"utf-16"`` (by their byte order marks),
    ``"shift_jis"``, ``"euc-jp"``, ``"iso-2022-jp"``, ``"ascii"``, or None
    when none of them reads it. Each name is one ``decode`` takes."""
    if type(data) is not bytes:
        _need_bytes(data, "data", "guess")
    return _tuple_new(Guess, _quornel._guess(data))


def check_rules() -> List[str]:
    """The names of the rules ``check`` takes."""
    return list(_quornel._check_rules())


def check(text: str, rules: Optional[Sequence[str]] = None, codepage: int = 932) -> List[Finding]:
    """Every place in ``text`` where a rule finds a character that will break
    somewhere, as ``quornel check --format json`` reports it. ``rules``: names
    from ``check_rules()`` (by default shift_jis: each character the code
    page cannot carry, with the look-alike the filters write for it);
    ``codepage`` is the code page of the ``shift_jis`` and ``ansi`` rules."""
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
    return [Finding(*f) for f in _quornel._check(text, names, codepage)]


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
