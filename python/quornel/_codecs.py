"""quornel's codecs and error handlers for Python's codec machinery.

``codecs.lookup("quornel-cp932")`` (and so ``open(..., encoding=...)``,
``io.TextIOWrapper``, pandas' ``read_csv``/``to_csv``) finds a codec for every
encoding quornel knows, with incremental encoders and decoders that keep
their state from chunk to chunk. ``"quornel-best-fit"`` and
``"quornel-lookalike"`` are error handlers for Python's own codecs.
"""

from __future__ import annotations

import codecs
import functools
import sys
import unicodedata
from typing import Optional, Tuple

from . import _quornel

_PREFIX = "quornel_"  # codecs.lookup hands "quornel-cp932" over as "quornel_cp932"

# The errors our encoders and decoders deal with themselves; any other name
# is a handler of Python's, called for each failure.
_ENCODE_ERRORS = {
    "strict": "strict",
    "replace": "replace",
    "ignore": "ignore",
    "best-fit": "best-fit",
    "lookalike": "lookalike",
    "quornel-best-fit": "best-fit",
    "quornel-lookalike": "lookalike",
}
_DECODE_ERRORS = {"strict": "strict", "replace": "replace", "ignore": "ignore"}


def _encode_with(encoder, text: str, final: bool, errors: str, name: str) -> bytes:
    """Encodes through ``encoder`` (made with the native errors, or strict
    for a handler of Python's), calling that handler for each failure."""
    if errors in _ENCODE_ERRORS:
        return encoder.encode(text, final)
    handler = codecs.lookup_error(errors)
    out = []
    at = 0
    while True:
        piece, fault = encoder.encode_partial(text[at:], final)
        out.append(piece)
        if fault is None:
            return b"".join(out)
        start, end, reason = fault
        replacement, resume = handler(UnicodeEncodeError(name, text, at + start, at + end, reason))
        if isinstance(replacement, str):
            replacement = encoder.encode(replacement, False)
        out.append(bytes(replacement))
        at = resume + len(text) if resume < 0 else resume
        if not 0 <= at <= len(text):
            raise IndexError(f"position {resume} from the error handler is out of range")


def _decode_with(decoder, data, final: bool, errors: str, name: str) -> str:
    if errors in _DECODE_ERRORS:
        return decoder.decode(data, final)
    handler = codecs.lookup_error(errors)
    text, fault = decoder.decode_partial(data, final)
    out = [text]
    while fault is not None:
        window, start, end, reason = fault
        replacement, resume = handler(UnicodeDecodeError(name, window, start, end, reason))
        out.append(replacement)
        if resume < 0:
            resume += len(window)
        if not 0 <= resume <= len(window):
            raise IndexError(f"position {resume} from the error handler is out of range")
        text, fault = decoder.resume(resume, final)
        out.append(text)
    return "".join(out)


class _Codec:
    def __init__(self, target: str, name: str):
        self.target = target
        self.name = name

    def encode(self, text: str, errors: str = "strict") -> Tuple[bytes, int]:
        encoder = _quornel._Encoder(self.target, _ENCODE_ERRORS.get(errors, "strict"))
        return _encode_with(encoder, text, True, errors, self.name), len(text)

    def decode(self, data, errors: str = "strict") -> Tuple[str, int]:
        decoder = _quornel._Decoder(self.target, _DECODE_ERRORS.get(errors, "strict"))
        return _decode_with(decoder, data, True, errors, self.name), len(memoryview(data).cast("B"))


def _make_codec(target: str) -> codecs.CodecInfo:
    name = "quornel-" + target
    codec = _Codec(target, name)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def __init__(self, errors: str = "strict"):
            super().__init__(errors)
            self._encoder = _quornel._Encoder(target, _ENCODE_ERRORS.get(errors, "strict"))

        def encode(self, input: str, final: bool = False) -> bytes:
            return _encode_with(self._encoder, input, final, self.errors, name)

        def reset(self) -> None:
            self._encoder.reset()

    class IncrementalDecoder(codecs.IncrementalDecoder):
        def __init__(self, errors: str = "strict"):
            super().__init__(errors)
            self._decoder = _quornel._Decoder(target, _DECODE_ERRORS.get(errors, "strict"))

        def decode(self, input, final: bool = False) -> str:
            return _decode_with(self._decoder, input, final, self.errors, name)

        def reset(self) -> None:
            self._decoder.reset()

    class StreamWriter(codecs.StreamWriter):
        def __init__(self, stream, errors: str = "strict"):
            super().__init__(stream, errors)
            self._incremental = IncrementalEncoder(errors)

        def encode(self, input: str, errors: str = "strict") -> Tuple[bytes, int]:
            return self._incremental.encode(input), len(input)

        def reset(self) -> None:
            self.stream.write(self._incremental.encode("", True))
            self._incremental.reset()

    class StreamReader(codecs.StreamReader):
        def __init__(self, stream, errors: str = "strict"):
            super().__init__(stream, errors)
            self._incremental = IncrementalDecoder(errors)

        def decode(self, input, errors: str = "strict") -> Tuple[str, int]:
            return self._incremental.decode(input), len(input)

        def reset(self) -> None:
            super().reset()
            self._incremental.reset()

    return codecs.CodecInfo(
        name=name,
        encode=codec.encode,
        decode=codec.decode,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter,
        streamreader=StreamReader,
    )


def _search(name: str) -> Optional[codecs.CodecInfo]:
    if not name.startswith(_PREFIX):
        return None
    target = name[len(_PREFIX):]
    try:
        _quornel._Encoder(target, "strict")
        _quornel._Decoder(target, "strict")
    except LookupError:
        return None
    return _make_codec(target)


codecs.register(_search)


# --- Error handlers for Python's own codecs -----------------------------------------


def _code_page_name(encoding: str) -> Optional[str]:
    """The name quornel knows ``encoding`` (a Python codec's) by, if any."""
    try:
        _quornel._Encoder(encoding, "strict")
        return encoding
    except LookupError:
        return None


def _encodes(candidate: str, encoding: str) -> bool:
    try:
        candidate.encode(encoding)
        return True
    except (UnicodeError, LookupError):
        return False


def _best_fit(character: str, encoding: str) -> Optional[str]:
    """What WideCharToMultiByte writes for ``character`` in the code page
    ``encoding`` names, read back; None where that is only the default
    character."""
    name = _code_page_name(encoding)
    if name is None:
        return None
    try:
        written = _quornel._decode(_quornel._encode(character, name, "best-fit"), name, "strict")
    except (UnicodeError, LookupError):
        return None
    # The default character, once per UTF-16 unit (two for 🍣), is no fit.
    return written if written.strip("?") or character == "?" else None


def _toward_jis(encoding: str) -> bool:
    """Whether Python's codec ``encoding`` maps JIS X 0208 as the standard
    does (shift_jis, euc_jp, iso2022_jp, ...) rather than as CP932 does."""
    try:
        return codecs.lookup(encoding).name != "cp932"
    except LookupError:
        return True


@functools.lru_cache(maxsize=4096)
def _substitute(character: str, encoding: str, lookalike: bool) -> str:
    if 0xD800 <= ord(character) <= 0xDFFF:
        return "?"
    candidates = []
    if lookalike:
        candidates += _quornel._lookalikes(character, _toward_jis(encoding))
    best = _best_fit(character, encoding)
    if best is not None:
        candidates.append(best)
    if lookalike:
        candidates.append(unicodedata.normalize("NFKC", character))
    for candidate in candidates:
        if candidate and candidate != character and _encodes(candidate, encoding):
            return candidate
    return "?"


def _codec_of(error: UnicodeEncodeError) -> str:
    """The codec that failed. Python's single-byte codecs (cp1252, latin-1's
    kin) say only "charmap": their module, encodings.<name>, is the Python
    code that called the charmap encoder, a frame or two above."""
    if error.encoding != "charmap":
        return error.encoding
    frame = sys._getframe(2)
    for _ in range(4):
        if frame is None:
            break
        module = frame.f_globals.get("__name__", "")
        if module.startswith("encodings.") and module != "encodings.charmap":
            return module[len("encodings."):]
        frame = frame.f_back
    return error.encoding


def _handler(lookalike: bool):
    def handle(error: UnicodeError):
        if not isinstance(error, UnicodeEncodeError):
            raise error
        characters = error.object[error.start:error.end]
        encoding = _codec_of(error)
        return "".join(_substitute(c, encoding, lookalike) for c in characters), error.end

    return handle


codecs.register_error("quornel-best-fit", _handler(False))
codecs.register_error("quornel-lookalike", _handler(True))
