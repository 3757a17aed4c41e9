#!/usr/bin/python3
# quornel as a user runs it, through whatever command starts it: the
# Windows build under Wine, or the host build, which must give the same
# answers. It checks --version and --help; check's findings in each format,
# for a file with a Japanese name and one in a Japanese folder, and for a
# file that is not there; run to a file, in place, and from standard input
# to standard output with its line ends kept byte for byte; Shift_JIS in
# and out; the shared table of cases every front end reads
# (tests/fixtures/front_ends.json); and the language server over pipes,
# with positions counted in UTF-16.
#
#   /usr/bin/python3 tests/windows/cli_under_wine.py --scratch DIR -- \
#       /usr/lib/wine/wine64 build/windows-x64/bin/quornel.exe
#   /usr/bin/python3 tests/windows/cli_under_wine.py --scratch DIR -- \
#       build/default/host/quornel
#
# Every command runs in DIR with relative file names. The Wine prefix and
# WINEDEBUG come from the caller's environment. One line per check, then a
# total; the exit status is 1 when any check failed.

import argparse
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
TIMEOUT = 120  # seconds for each process; Wine's first start is slow

WAVE_DASH, TILDE = "\u301c", "\uff5e"  # 〜 and the ～ CP932 writes for it
HAGU, HAGU_0208 = "\u525d", "\u5265"  # 剝 (JIS X 0213 only) and 剥
SHIKARU, SHIKARU_0208 = "\U00020b9f", "\u53f1"  # 𠮟 (a surrogate pair) and 叱


class Failure(Exception):
    pass


def expect(condition, why):
    if not condition:
        raise Failure(why)


def equal(got, expected, what):
    expect(got == expected, f"{what}: {got!r}, expected {expected!r}")


def lines(out):
    """quornel's output as lines of text: UTF-8, each ending in LF alone
    wherever it runs (the input's own CRs aside, none in these outputs)."""
    expect(b"\r" not in out, f"a CR in the output: {out[:200]!r}")
    text = out.decode("utf-8")
    expect(text == "" or text.endswith("\n"), f"the last line does not end: {text[-100:]!r}")
    return text.split("\n")[:-1]


class Quornel:
    def __init__(self, prefix, scratch, locale="C.UTF-8", lacking=()):
        # Words of the prefix that name files are made absolute: the
        # commands run in the scratch folder, not where the caller stands.
        self.prefix = [str(Path(w).resolve()) if os.path.exists(w) else w for w in prefix]
        self.scratch = scratch
        # Wine takes Windows' locale, and so its ANSI code page, from LC_ALL:
        # ja_JP.UTF-8 gives 932 there, as QUORNEL_ACP does on Linux.
        self.env = dict(os.environ, QUORNEL_ACP="932", LC_ALL=locale)
        # Code pages the system under test lacks (Wine has no 51932, 50220,
        # 54936 or 52936, which Windows has): rows in them must be refused
        # by name, and are counted as left out.
        self.lacking = set(lacking)
        self.left_out = []
        self.env.pop("LANGUAGE", None)

    def __call__(self, *args, stdin=None):
        """Runs quornel with `args`; (status, stdout bytes, stderr text)."""
        r = subprocess.run(self.prefix + list(args), cwd=self.scratch, env=self.env, timeout=TIMEOUT,
                           input=stdin, stdin=subprocess.DEVNULL if stdin is None else None,
                           capture_output=True)
        return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")

    def path(self, name):
        return self.scratch / name

    def write(self, name, data):
        self.path(name).parent.mkdir(parents=True, exist_ok=True)
        self.path(name).write_bytes(data)

    def read(self, name):
        return self.path(name).read_bytes()


CHECKS = []


def check(name):
    def register(function):
        CHECKS.append((name, function))
        return function
    return register


# --- --version and --help -------------------------------------------------

@check("version and help")
def version_and_help(q):
    version = re.search(r"project\(Quornel VERSION ([0-9.]+)", (REPO / "CMakeLists.txt").read_text()).group(1)
    status, out, err = q("--version")
    equal(status, 0, f"--version status ({err.strip()})")
    shown = lines(out)
    equal(shown[0], f"quornel {version}", "--version's first line")
    expect(any(line.endswith("(10 filters)") for line in shown), f"--version does not show the plug-in: {shown}")
    status, out, err = q("--help")
    equal(status, 0, f"--help status ({err.strip()})")
    expect(out.startswith(b"usage: quornel ") and b"\n  lsp " in out, f"--help: {out[:200]!r}")


# --- check ----------------------------------------------------------------

# 〜 on line 1; on line 2, 𠮟 stands before 剝, so 剝 is at column 3 counted
# in characters and would be at 4 counted in UTF-16 units. CRLF line ends.
CHECK_TEXT = f"a{WAVE_DASH}\r\n{SHIKARU}x{HAGU}\r\n".encode()
CHECK_RULES = ["--no-config", "--rule", "jisx0208", "--rule", "jisx0213-to-0208"]
CHECK_PLACES = [(1, 2, 3, "jisx0208"), (2, 1, 2, "jisx0213-to-0208"), (2, 3, 4, "jisx0213-to-0208")]


def places_of_text(out):  # the text form shows no end column
    places = []
    for line in lines(out):
        m = re.fullmatch(r"(.+):(\d+):(\d+): ([\w-]+): .*", line)
        expect(m, f"not a finding: {line!r}")
        places.append((m[1], int(m[2]), int(m[3]), None, m[4]))
    return places


def places_of_github(out):
    places = []
    for line in lines(out):
        m = re.fullmatch(r"::warning file=(.+),line=(\d+),col=(\d+),endColumn=(\d+),title=quornel ([\w-]+)::.+", line)
        expect(m, f"not an annotation: {line!r}")
        places.append((m[1], int(m[2]), int(m[3]), int(m[4]), m[5]))
    return places


def places_of_json(out):
    return [(f["file"], f["line"], f["column"], f["end_column"], f["rule"]) for f in map(json.loads, lines(out))]


def places_of_sarif(out):
    shown = lines(out)
    equal(len(shown), 1, "SARIF lines")
    run = json.loads(shown[0])["runs"][0]
    equal(run["columnKind"], "unicodeCodePoints", "SARIF columnKind")
    places = []
    for result in run["results"]:
        location = result["locations"][0]["physicalLocation"]
        uri, region = location["artifactLocation"]["uri"], location["region"]
        expect("\\" not in uri and all(ord(c) < 128 for c in uri), f"not a URI reference: {uri!r}")
        places.append((urllib.parse.unquote(uri), region["startLine"], region["startColumn"], region["endColumn"],
                       result["ruleId"]))
    return places


CHECK_FORMATS = [("text", places_of_text), ("github", places_of_github), ("json", places_of_json),
                 ("sarif", places_of_sarif)]

# What is checked, and the name its findings go by: a file named as it is,
# and one found by walking a folder.
CHECK_TARGETS = [("plain.txt", "plain.txt"), ("日本語.txt", "日本語.txt"), ("資料", "資料/日本語.txt")]


@check("check: findings in each format, Japanese file and folder names")
def check_formats(q):
    shutil.rmtree(q.path("資料"), ignore_errors=True)
    for name in ["plain.txt", "日本語.txt", "資料/日本語.txt"]:
        q.write(name, CHECK_TEXT)
    for target, shown in CHECK_TARGETS:
        for form, parse in CHECK_FORMATS:
            status, out, err = q("check", *CHECK_RULES, "--format", form, target)
            what = f"check --format {form} {target}"
            equal(status, 1, f"{what}: status ({err.strip()})")
            got = parse(out)
            # A folder's files may be shown with Windows' separator, except
            # in SARIF, whose places are URIs.
            got = [(f.replace("\\", "/"), line, column, end, rule) for f, line, column, end, rule in got]
            expected = [(shown, line, column, end if form != "text" else None, rule)
                        for line, column, end, rule in CHECK_PLACES]
            equal(got, expected, what)


@check("check: a missing file is an error naming it")
def check_missing(q):
    # A path that begins with / is a path, not a Windows-style option.
    for name in ["nothere.txt", "/nonexistent/nothere.txt"]:
        status, out, err = q("check", "--no-config", name)
        equal(status, 2, f"status for {name}")
        equal(out, b"", "standard output")
        expect(f"{name}: " in err, f"standard error does not name {name}: {err!r}")


# --- run ------------------------------------------------------------------

# Each case: the arguments, the input, the file it goes in (None: standard
# input), the file the output is read from (None: standard output) and the
# bytes expected there. jisx0208 writes ～ for 〜 and jisx0213-to-0208 叱
# for 𠮟 and 剥 for 剝 (the plug-in's tables; the "apply" rows of
# front_ends.json); nothing else changes, line ends included.
RUN_FILTERS = "jisx0208,jisx0213-to-0208"
RUN_INPUT = f"a{WAVE_DASH}\r\n{SHIKARU}x{HAGU}\r\nlast".encode()
RUN_OUTPUT = f"a{TILDE}\r\n{SHIKARU_0208}x{HAGU_0208}\r\nlast".encode()
# CRLF, a blank line, LF alone, CR alone, and Ctrl-Z, which a C runtime's
# text mode takes for the end of the input.
MIXED_ENDS = "a\r\n\r\nb\nc\rd\x1ae{}\r\n"
# あ ～ ① ＼ CRLF in CP932: 81 60 is ～ (U+FF5E) as Windows' 932 reads it,
# not JIS's 〜; 87 40 is the NEC row's ①, 81 5F the full-width ＼.
SJIS = bytes.fromhex("82a0 8160 8740 815f 0d0a")
SJIS_TEXT = "\u3042\uff5e\u2460\uff3c\r\n".encode()
RUN_CASES = [
    ("to a file (-o)", ["run", RUN_FILTERS, "run-in.txt", "-o", "run-out.txt"], RUN_INPUT, "run-in.txt",
     "run-out.txt", RUN_OUTPUT),
    ("in place (-i)", ["run", RUN_FILTERS, "-i", "run-in-place.txt"], RUN_INPUT, "run-in-place.txt",
     "run-in-place.txt", RUN_OUTPUT),
    ("standard input to output", ["run", "jisx0208"], MIXED_ENDS.format(WAVE_DASH).encode(), None, None,
     MIXED_ENDS.format(TILDE).encode()),
    ("shift_jis in", ["run", "nfc", "--input-encoding", "shift_jis", "sjis.txt"], SJIS, "sjis.txt", None,
     SJIS_TEXT),
    ("shift_jis out", ["run", "nfc", "--output-encoding", "shift_jis"], SJIS_TEXT, None, None, SJIS),
]


def run_case(q, args, data, source, target, expected):
    if source:
        q.write(source, data)
    if target and target != source:
        q.path(target).unlink(missing_ok=True)  # not the last run's
    before = set(os.listdir(q.scratch))
    status, out, err = q(*args, stdin=None if source else data)
    equal(status, 0, f"status ({err.strip()})")
    equal(out if target is None else q.read(target), expected, "output")
    if target is not None:
        equal(out, b"", "standard output")
    if source and source != target:
        equal(q.read(source), data, "the input afterwards")
    left = set(os.listdir(q.scratch)) - before - {target}
    expect(not left, f"files left behind: {sorted(left)}")


for name, *case in RUN_CASES:
    check(f"run: {name}")(lambda q, case=case: run_case(q, *case))


# --- the front ends' shared table -----------------------------------------

def table(section):
    return json.loads((REPO / "tests/fixtures/front_ends.json").read_text(encoding="utf-8"))[section]


def rows_agree(q, section, run_row):
    """Runs each row of the table's section; every disagreement is said."""
    wrong = []
    for row in table(section):
        try:
            run_row(q, row)
        except Failure as failure:
            wrong.append(f"{json.dumps(row, ensure_ascii=False)}: {failure}")
    expect(not wrong, "; ".join(wrong))


def lacked(q, row, status, err, verb):
    """Whether the row is in a code page the system lacks and was refused so."""
    for code_page in q.lacking:
        if f"(code page {code_page}) is not one quornel can {verb}" in err:
            equal(status, 2, f"status of a refused code page ({err.strip()})")
            q.left_out.append(f"{row['encoding']} ({code_page})")
            return True
    return False


def decode_row(q, row):
    status, out, err = q("run", "nfc", "--input-encoding", row["encoding"], stdin=bytes.fromhex(row["bytes"]))
    if lacked(q, row, status, err, "read"):
        return
    equal((status, out), (0, row["text"].encode()), f"status and text ({err.strip()})")


def encode_row(q, row):
    status, out, err = q("run", "nfc", "--output-encoding", row["encoding"], "--errors", row["errors"],
                         stdin=row["text"].encode())
    if lacked(q, row, status, err, "write"):
        return
    equal((status, out.hex()), (0, row["bytes"]), f"status and bytes ({err.strip()})")


def apply_row(q, row):
    status, out, err = q("run", row["filter"], stdin=row["text"].encode())
    equal((status, out), (0, row["result"].encode()), f"status and text ({err.strip()})")


def check_row(q, row):
    rules = [w for rule in row["rules"] for w in ("--rule", rule)]
    status, out, err = q("check", "--no-config", "--format", "json", *rules, "-", stdin=row["text"].encode())
    equal(status, 1, f"status ({err.strip()})")
    keys = ["line", "column", "end_column", "rule", "text", "replacement", "message"]
    got = [{k: f[k] for k in keys} for f in map(json.loads, lines(out))]
    equal(got, [{k: f[k] for k in keys} for f in row["findings"]], "findings")


def guess_row(q, row):
    status, out, err = q("guess", stdin=bytes.fromhex(row["bytes"]))
    said = row.get("command_line_says", row["command_line"])
    equal((status, lines(out)), (0, [f"(standard input): {said}"]), f"status and answer ({err.strip()})")


for section, run_row in [("decode", decode_row), ("encode", encode_row), ("apply", apply_row),
                         ("check", check_row), ("guess", guess_row)]:
    check(f"front_ends.json: {section}")(lambda q, s=section, r=run_row: rows_agree(q, s, r))


# --- the language server ----------------------------------------------------

class Server:
    """quornel lsp --stdio over pipes; a thread reads its frames as they come."""

    def __init__(self, q):
        self.process = subprocess.Popen(q.prefix + ["lsp", "--stdio"], cwd=q.scratch, env=q.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.deadline = time.monotonic() + TIMEOUT
        self.messages = queue.Queue()
        self.pending = []
        self.log = []
        self.next_id = 1
        threading.Thread(target=self.read_frames, daemon=True).start()
        threading.Thread(target=lambda: self.log.extend(self.process.stderr), daemon=True).start()

    def read_frames(self):
        out = self.process.stdout
        try:
            while True:
                length = None
                while (line := out.readline()) != b"\r\n":
                    if not line:
                        raise EOFError("the server's output ended")
                    # A header line ends in CR LF, whatever a C runtime's
                    # text mode would make of it.
                    expect(line.endswith(b"\r\n") and not line.endswith(b"\r\r\n"), f"a bad header line {line!r}")
                    name, _, value = line.decode("ascii").partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value)
                expect(length is not None, "a message without Content-Length")
                self.messages.put(json.loads(out.read(length)))
        except Exception as error:  # said to whoever waits next
            self.messages.put(error)

    def send(self, message):
        body = json.dumps(dict(jsonrpc="2.0", **message), ensure_ascii=False).encode()  # UTF-8, as the text is
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def take(self, match, what):
        """The first message `match` accepts; a failure after the deadline."""
        while True:
            for m in self.pending:
                if match(m):
                    self.pending.remove(m)
                    return m
            try:
                m = self.messages.get(timeout=max(0.0, self.deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"no {what} before the deadline") from None
            if isinstance(m, Exception):
                raise Failure(f"waiting for {what}: {m}")
            self.pending.append(m)

    def call(self, method, params):
        id, self.next_id = self.next_id, self.next_id + 1
        self.send({"id": id, "method": method, "params": params})
        answer = self.take(lambda m: m.get("id") == id and "method" not in m, f"answer to {method}")
        expect("result" in answer, f"{method}: {answer}")
        return answer["result"]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def lsp_range(line, start, end):
    return {"start": {"line": line, "character": start}, "end": {"line": line, "character": end}}


@check("lsp: diagnostics and a quick fix in UTF-16 positions")
def language_server(q):
    uri = "file:///nonexistent/quornel-wine/doc.txt"
    # 𠮟 is two UTF-16 units, は one: 〜 is at 3-4 in UTF-16, 2-3 in characters.
    text = f"abc\n{SHIKARU}\u306f{WAVE_DASH}\n"
    wave_dash = lsp_range(1, 3, 4)
    server = Server(q)
    try:
        # No general.positionEncodings: the server counts in UTF-16.
        result = server.call("initialize", {"processId": None, "rootUri": None, "locale": "en", "capabilities": {}})
        equal(result["capabilities"].get("positionEncoding", "utf-16"), "utf-16", "positionEncoding")
        server.notify("initialized", {})
        server.notify("textDocument/didOpen",
                      {"textDocument": {"uri": uri, "languageId": "plaintext", "version": 1, "text": text}})
        published = server.take(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                and m["params"]["uri"] == uri, "diagnostics")["params"]["diagnostics"]
        at = [d for d in published if d["message"].startswith(WAVE_DASH)]
        equal([d["range"] for d in at], [wave_dash], f"the range of {WAVE_DASH}'s diagnostic in {published}")
        equal((at[0]["code"], at[0]["source"]), ("shift_jis", "quornel"), "its rule and source")
        actions = server.call("textDocument/codeAction", {"textDocument": {"uri": uri}, "range": wave_dash,
                                                          "context": {"diagnostics": at, "only": ["quickfix"]}})
        equal([a["kind"] for a in actions], ["quickfix"], f"the actions: {actions}")
        edit = actions[0]["edit"]
        edits = edit["documentChanges"][0]["edits"] if "documentChanges" in edit else edit["changes"][uri]
        equal(edits, [{"range": wave_dash, "newText": TILDE}], "the quick fix's edits")
        # The fix applied: the diagnostics of the new text come unasked,
        # while the client sends nothing more (the server waits for input
        # with a time limit, not in a read).
        server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                 "contentChanges": [{"range": wave_dash, "text": TILDE}]})
        again = server.take(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                            and m["params"].get("version") == 2, "the diagnostics of the changed text")
        equal([d for d in again["params"]["diagnostics"] if d["message"].startswith(WAVE_DASH)], [],
              f"{WAVE_DASH}'s diagnostic after its fix")
        equal(server.call("shutdown", None), None, "shutdown's result")
        server.notify("exit", None)
        server.process.stdin.close()
        try:
            status = server.process.wait(timeout=max(0.0, server.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise Failure("the server did not end after exit") from None
        equal(status, 0, f"the server's exit status ({b''.join(server.log).decode('utf-8', 'replace').strip()})")
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description="Checks quornel through the command that starts it.")
    parser.add_argument("--scratch", required=True, type=Path, help="a folder for the checks' files")
    parser.add_argument("--locale", default="C.UTF-8", help="LC_ALL for quornel (default C.UTF-8)")
    parser.add_argument("--lacking-code-pages", default="",
                        help="comma-separated code pages the system lacks, whose rows are left out")
    parser.add_argument("command", nargs="+", help="the command that starts quornel (after --)")
    options = parser.parse_args()
    options.scratch.mkdir(parents=True, exist_ok=True)
    lacking = [int(c) for c in options.lacking_code_pages.split(",") if c]
    q = Quornel(options.command, options.scratch.resolve(), options.locale, lacking)
    failed = 0
    for name, function in CHECKS:
        try:
            function(q)
            print(f"ok   {name}", flush=True)
        except (Failure, subprocess.TimeoutExpired, OSError, ValueError, KeyError, IndexError, TypeError) as error:
            failed += 1
            why = str(error) if isinstance(error, Failure) else f"{type(error).__name__}: {error}"
            print(f"FAIL {name}: {why}", flush=True)
    if q.left_out:
        print(f"left out, as the system lacks their code pages: {', '.join(q.left_out)}")
    print(f"{len(CHECKS) - failed} of {len(CHECKS)} checks passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
