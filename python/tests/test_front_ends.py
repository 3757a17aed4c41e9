"""The table of cases every front end reads (tests/fixtures/front_ends.json),
through the Python package: the command line, the language server, the npm
package and the page read the same table, so that a disagreement between
them fails a test."""

import json
import os

import pytest

import quornel

_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures", "front_ends.json")

with open(_TABLE, encoding="utf-8") as f:
    CASES = json.load(f)


@pytest.mark.parametrize("case", CASES["decode"], ids=lambda c: f"{c['encoding']}:{c['bytes']}")
def test_decode(case):
    assert quornel.decode(bytes.fromhex(case["bytes"]), case["encoding"]) == case["text"]


@pytest.mark.parametrize("case", CASES["encode"], ids=lambda c: f"{c['encoding']}:{c['errors']}:{c['bytes']}")
def test_encode(case):
    assert quornel.encode(case["text"], case["encoding"], case["errors"]).hex() == case["bytes"]


@pytest.mark.parametrize("case", CASES["apply"], ids=lambda c: c["filter"])
def test_apply(case):
    assert quornel.apply(case["filter"], case["text"]) == case["result"]


@pytest.mark.parametrize("case", CASES["check"], ids=lambda c: ",".join(c["rules"]))
def test_check(case):
    got = quornel.check(case["text"], rules=case["rules"], language="en")
    assert [f._asdict() for f in got] == [{k: v for k, v in e.items() if k != "message_ja"} for e in case["findings"]]
    japanese = quornel.check(case["text"], rules=case["rules"], language="ja")
    assert [f.message for f in japanese] == [e["message_ja"] for e in case["findings"]]


@pytest.mark.parametrize("case", CASES["guess"], ids=lambda c: c["command_line"])
def test_guess(case):
    data = bytes.fromhex(case["bytes"])
    found = quornel.guess(data)
    assert found.command_line == case["command_line"]
    # The codec name it gives reads the bytes as the command line's name does.
    assert data.decode(found.encoding) == quornel.decode(data, found.command_line)
