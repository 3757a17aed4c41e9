"""A DataFrame with characters Shift_JIS or CP932 lacks, written to both
through errors="quornel-lookalike" and read back; run with a Python that has
pandas and quornel (./quickstart python makes such an environment from
Debian's Python: build/python/venv-debian)."""

import os
import tempfile

import pandas

import quornel  # noqa: F401  (registers the codecs and error handlers)

frame = pandas.DataFrame(
    {"text": ["～", "－", "—", "剝", "ｶﾞ", "普通の文字"], "code": ["U+FF5E", "U+FF0D", "U+2014", "U+525D", "U+FF76 U+FF9E", ""]}
)
print(frame.to_string(index=False))
with tempfile.TemporaryDirectory() as folder:
    for encoding in ("shift_jis", "cp932"):
        path = os.path.join(folder, encoding + ".csv")
        try:
            frame.to_csv(path, encoding=encoding, index=False)
        except UnicodeEncodeError as e:
            print(f"\n{encoding}, as pandas writes it: {e}")
        frame.to_csv(path, encoding=encoding, errors="quornel-lookalike", index=False)
        with open(path, "rb") as f:
            print(f"{encoding} with errors='quornel-lookalike': {f.read()!r}")
        back = pandas.read_csv(path, encoding="quornel-cp932")
        print(f"read back with encoding='quornel-cp932': {list(back['text'])}")
