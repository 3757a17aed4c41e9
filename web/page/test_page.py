#!/usr/bin/python3
"""Drives quornel.html in headless Chromium and holds what it shows and saves
against the native command line on the same files.

    /usr/bin/python3 web/page/test_page.py --page build/web/web/page/quornel.html \
        --quornel build/default/host/quornel --out DIR

Needs Debian's python3-selenium, chromium and chromium-driver. Prints one line
per check and exits 0 only if every check passed.
"""
import argparse
import base64
import io
import json
import os
import pathlib
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

READY_TARGET_MS = 300
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]

# Shift_JIS with what CP932 has and JIS X 0208 lacks (～ ① ﾊﾝｶｸ 髙 﨑 ￢ －).
SJIS_TEXT = "全角チルダ～、丸数字①、ﾊﾝｶｸｶﾅ、ＮＥＣ－１。\r\n二行目：髙と﨑と￢も。\r\n"
# UTF-8 with what Shift_JIS lacks: a wave dash, an em dash, 剝, a decomposed
# が and 𠮟 beyond the BMP (two UTF-16 units, one column).
UTF8_TEXT = "波ダッシュ〜、ダッシュ—、剝がす、か\u3099。\n二行目 𠮟る ①\n"
# Two bytes that read as Shift_JIS and as EUC-JP alike.
SHORT_BYTES = b"\xE0\xA1\n"
# A table as the plug-in writes it: UTF-16LE, a mark, CR LF after each entry;
# an empty line and keys alone (remove the unit) included. The table keys
# UTF-16 units: 𠮟 is answered as 叱 for its first half, its second removed.
TABLE_ENTRIES = ["剝剥", "〜～", "", "—―", "X", "\ud842叱", "\udf9f"]
# Garbled lines: UTF-8 read as CP932 and as Windows-1252 (its U+0081 shows
# as nothing), Shift_JIS read as Windows-1252, EUC-JP read as CP932,
# ISO-2022-JP without its escapes, a garbled field beside a clean one, and
# UTF-8 read as CP932 by a program that wrote ・ for what it could not read:
# an uncertain repair.
GARBLED_TEXT = "\n".join([
    "縺薙ｓ縺ｫ縺｡縺ｯ", "‚±‚ñ‚É‚¿‚Í", "繝・繝ｼ繧ｿ繝吶・ｼ繧ｹ", "ã\x81“ã‚“ã\x81«ã\x81¡ã\x81¯", "ƒtƒ@ƒCƒ‹.txt",
    "､ｳ､ｳ", "$B$3$s$K$A$O(B", "名前: 縺薙ｓ縺ｫ縺｡縺ｯ、住所: 東京都", "これは普通の文章です。"]) + "\n"

# What only Microsoft's EUC-JP and ISO-2022-JP have: NEC special characters,
# NEC-selected and IBM extension kanji (髙, 﨑 U+FA11, 德, 塚 U+FA10, 纊), a
# row 13 symbol with no JIS X 0208 look-alike (∮) and ￤; then what JIS X 0208
# has. And what a standard reader reads once the page writes them as
# look-alikes or JIS X 0208 forms (〓 where there is none).
MICROSOFT_TEXT = "①Ⅰ㈱№㍻の髙\ufa11さんと德と\ufa10、纊∮￤。普通の漢字と∵\n"
MICROSOFT_FORMS = {"①": "(1)", "Ⅰ": "I", "㈱": "(株)", "№": "No", "㍻": "平成", "髙": "高", "\ufa11": "崎", "德": "徳",
                   "\ufa10": "塚", "纊": "〓", "∮": "〓", "￤": "｜"}
MICROSOFT_PLAIN = "(1)I(株)No平成の高崎さんと徳と塚、〓〓｜。普通の漢字と∵\n"

# At 360 px, for the rows of a table (arguments[0], "#findings"): each run of
# Latin letters, digits and signs (a word, a name, U+301C) that lies on more
# than one line; the rows whose message (or whole row) takes several lines;
# the sideways extents of the page and of the table's box.
SPLIT_WORDS_JS = """
const lines = (range) => {
  const tops = [...range.getClientRects()].filter((b) => b.width > 0).map((b) => b.top).sort((a, b) => a - b);
  return tops.filter((top, i) => i === 0 || top - tops[i - 1] > 5).length;
};
const rows = [...document.querySelectorAll(arguments[0] + ' tbody tr')];
const words = [], split = [];
let wrapped = 0;
for (const row of rows) {
  const whole = document.createRange();
  whole.selectNodeContents(row.querySelector('td.message') ?? row);
  if (lines(whole) > 1) wrapped++;
  const walk = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
  for (let n; (n = walk.nextNode());) {
    for (const m of n.data.matchAll(/[\\x21-\\x7E]+/g)) {
      const r = document.createRange();
      r.setStart(n, m.index);
      r.setEnd(n, m.index + m[0].length);
      words.push(m[0]);
      if (lines(r) > 1) split.push(m[0]);
    }
  }
}
const box = document.querySelector(arguments[0]).parentElement;
return [rows.length, wrapped, words, split, document.documentElement.scrollWidth, document.documentElement.clientWidth,
        box.scrollWidth, box.clientWidth];"""


def zip_archive(entries):
    """An archive of (raw name, data, method) entries as a writer on
    Japanese Windows makes it: names in CP932, without the UTF-8 flag."""
    out, central = b"", b""
    for name, data, method in entries:
        stored = zlib.compress(data)[2:-4] if method == 8 else data
        fields = struct.pack("<HHHHHIIIHH", 20, 0, method, 0, 0x21, zlib.crc32(data), len(stored), len(data), len(name), 0)
        central += b"PK\1\2" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, len(out)) + name
        out += b"PK\3\4" + fields + name + stored
    return out + central + struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, len(entries), len(entries), len(central), len(out), 0)


def explained(cli, path, least):
    """`quornel repair --explain` as rows the page lists: line, column,
    before, after, chain, sure, percent."""
    rows = []
    for line in cli("repair", "--explain", "--min-confidence", least, path).stdout.decode().splitlines():
        place, before, after, chain, sure, percent = line.split("\t")
        _, row, column = place.rsplit(":", 2)
        rows.append((int(row), int(column), before, after, chain, sure == "sure", int(percent.rstrip("%"))))
    return rows


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(f"{'PASS' if ok else 'FAIL'} {name}" + (f": {detail}" if detail else ""), flush=True)
        return ok

    def equal(self, name, got, want):
        ok = got == want
        return self.check(name, ok, "" if ok else f"page {got!r} != quornel {want!r}")


class Cli:
    def __init__(self, path):
        self.path = path

    def __call__(self, *args, ok=(0,)):
        r = subprocess.run([self.path, *map(str, args)], capture_output=True, timeout=60)
        if r.returncode not in ok:
            raise RuntimeError(f"quornel {' '.join(map(str, args))}: exit {r.returncode}: {r.stderr.decode()}")
        return r

    def guess(self, path):
        out = self("guess", path).stdout.decode().strip()
        m = re.fullmatch(r".*?: (\S+)(?: or (\S+) \(ambiguous.*)?", out)
        return {"encoding": m.group(1), "alternative": m.group(2)}

    def findings(self, path, rules):
        """One row per place, as `check` prints them (the finding that speaks
        for it, with the other rules there), with the speaker's characters
        from its JSON: line, column, end column, rule, text, replacement,
        message, other rules."""
        args = ["--no-config", *[a for rule in rules for a in ("--rule", rule)], path]
        details = {(f["line"], f["column"], f["rule"]): f for f in map(
            json.loads, self("check", "--format", "json", *args, ok=(0, 1)).stdout.decode().splitlines())}
        rows = []
        for line in self("check", *args, ok=(0, 1)).stdout.decode().splitlines():
            m = re.fullmatch(r".*?:(\d+):(\d+): ([\w-]+): (.*?)(?: \[also: (.*)\])?", line)
            f = details[int(m.group(1)), int(m.group(2)), m.group(3)]
            rows.append((f["line"], f["column"], f["end_column"], f["rule"], f["text"], f["replacement"], m.group(4),
                         tuple(m.group(5).split(", ")) if m.group(5) else ()))
        return rows


class Page:
    def __init__(self, driver, downloads):
        self.d = driver
        self.downloads = downloads

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, what, condition, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError(f"waited {timeout} s for {what}")

    def load(self, url):
        self.d.get(url)
        try:
            return self.wait("window.quornel", lambda: self.js("return window.quornel && window.quornelReadyMs"))
        except TimeoutError as e:
            shown = self.js("return document.getElementById('status').textContent")
            console = [entry["message"] for entry in self.d.get_log("browser")]
            raise TimeoutError(f"{e}; the page says {shown!r}; console: {console}") from None

    def el(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css)

    def choose(self, css, value):
        Select(self.el(css)).select_by_value(value)

    def open_files(self, *paths):
        count = self.js("return document.querySelectorAll('#docs button').length")
        self.el("#file").send_keys("\n".join(map(str, paths)))
        self.wait("the files to open",
                  lambda: self.js("return document.querySelectorAll('#docs button').length") == count + len(paths))

    def show(self, name):
        for b in self.d.find_elements(By.CSS_SELECTOR, "#docs button"):
            if b.text == name:
                b.click()
                return
        raise LookupError(name)

    def guess(self):
        g = self.js("const g = document.getElementById('doc-guess'); return [g.dataset.encoding, g.dataset.alternative, g.textContent]")
        return {"encoding": g[0], "alternative": g[1] or None}, g[2]

    def findings(self, language="en"):
        """The rows listed, each as Cli.findings gives a place, read with the
        page in `language` (English: the command line's messages)."""
        switch = self.js("return document.documentElement.lang") != language
        if switch:
            self.el("#lang").click()
        rows = [(*f[:7], tuple(f[7])) for f in self.js("""
            return [...document.querySelectorAll('#findings tbody tr')].map((r) => [
              Number(r.dataset.line), Number(r.dataset.column), Number(r.dataset.endColumn), r.dataset.rule,
              r.dataset.text, r.dataset.replacement ?? null, r.querySelector('td.message').textContent,
              r.dataset.also ? r.dataset.also.split(',') : []]);""")]
        if switch:
            self.el("#lang").click()
        return rows

    def set_rules(self, rules):
        if not self.el("#rules-box").get_attribute("open"):
            self.el("#rules-summary").click()
        for box in self.d.find_elements(By.CSS_SELECTOR, "#rules input"):
            if box.is_selected() != (box.get_attribute("value") in rules):
                box.click()

    def apply(self, filter_index):
        self.choose("#filter", str(filter_index))
        self.el("#apply").click()

    def save(self, encoding, other=None):
        """Saves in `encoding` (a value of the select, or "" with `other` typed)
        into a folder of its own; gives the file's name and bytes."""
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.downloads))
        self.d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(folder)})
        self.choose("#out-enc", encoding)
        if other is not None:
            field = self.el("#out-enc-other")
            field.clear()
            field.send_keys(other)
        self.el("#save").click()
        return self.downloaded(folder)

    def downloaded(self, folder):
        """The name and bytes of the file downloaded into `folder`, once
        the browser has finished it: no part file left, and its size the
        same on two looks in a row (the file may show before its bytes)."""
        seen = [None]

        def finished():
            files = list(folder.iterdir())
            if not files or any(f.name.endswith(".crdownload") for f in files):
                return None
            sizes = [f.stat().st_size for f in files]
            done, seen[0] = sizes == seen[0], sizes
            return files if done else None

        files = self.wait("the download", finished)
        return files[0].name, files[0].read_bytes()

    def export_table(self):
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.downloads))
        self.d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(folder)})
        self.el("#table-export").click()
        return self.downloaded(folder)

    def screenshot(self, path, clip=None):
        options = {"format": "png", "captureBeyondViewport": True}
        if clip:
            options["clip"] = {**clip, "scale": 1}
        shot = self.d.execute_cdp_cmd("Page.captureScreenshot", options)
        pathlib.Path(path).write_bytes(base64.b64decode(shot["data"]))

    def paste(self, text):
        """Opens `text` as pasted (set as the field's value: WebDriver does
        not type every character)."""
        if not self.el("#paste-box").get_attribute("open"):
            self.el("#paste-box summary").click()
        self.js("document.getElementById('paste').value = arguments[0]", text)
        self.el("#paste-use").click()

    def repairs(self, timeout=30):
        """The repairs listed once the notice shows: line, column, before,
        after (controls as --explain shows them), chain, sure, percent."""
        self.wait("the mojibake notice", lambda: not self.el("#garbled").get_attribute("hidden"), timeout)
        rows = self.js("""return [...document.querySelectorAll('#repairs tbody tr')].map((r) => [
            Number(r.dataset.line), Number(r.dataset.column), r.dataset.before, r.dataset.after, r.dataset.chain,
            r.dataset.sure === 'true', Number(r.dataset.percent)]);""")
        shown = lambda s: re.sub(r"[\x00-\x1f\x7f-\x9f]", lambda m: f"<U+{ord(m.group()):04X}>", s)
        return [(r[0], r[1], shown(r[2]), shown(r[3]), *r[4:]) for r in rows]

    def text(self):
        return self.js("return document.getElementById('text').textContent")

    def download(self, click):
        """Clicks what `click` finds and gives the downloaded file's name and bytes."""
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.downloads))
        self.d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(folder)})
        click().click()
        return self.downloaded(folder)


def start_chromium(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}", "--window-size=1280,1000"]:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def lacked(stderr):
    """How many characters `quornel run` says the output code page lacks:
    a count, or each one named (and how many more)."""
    m = re.search(r"(\d+) character\(s\) that code page \d+ lacks", stderr)
    if m:
        return int(m.group(1))
    more = re.search(r"and (\d+) more", stderr)
    return len(re.findall(r"lacks it; written as", stderr)) + (int(more.group(1)) if more else 0)


def lookalike_reference(cli, work, filter_name, source):
    """What the page saves in Shift_JIS after `filter_name`: it encodes with
    look-alikes (errors "lookalike"), where `quornel run --output-encoding`
    writes what Windows writes ("?" for 〜). The command line's way to the
    same bytes: the filter, every shift_jis proposal written in with
    `check --fix`, then code page 932."""
    fixed = work / f"reference-{filter_name}.txt"
    fixed.write_bytes(cli("run", filter_name, source).stdout)
    cli("check", "--fix", "--no-config", "--rule", "shift_jis", fixed, ok=(0, 1))
    return cli("run", filter_name, "--output-encoding", "cp932", fixed).stdout


def table_bytes(entries):
    return b"\xff\xfe" + "".join(e + "\r\n" for e in entries).encode("utf-16le", "surrogatepass")


def run(page, cli, checks, work, out):
    sj, u8, short = work / "sj.txt", work / "u8.txt", work / "short.txt"
    sj.write_bytes(SJIS_TEXT.encode("cp932"))
    u8.write_bytes(UTF8_TEXT.encode("utf-8"))
    short.write_bytes(SHORT_BYTES)
    url = pathlib.Path(out.page).resolve().as_uri()

    # Ready time: the page records performance.now(), counted from the start
    # of navigation, once load() has given the interface.
    ready = [page.load(url)]
    checks.check("the engine loads from file:// and is window.quornel", page.js("return typeof quornel.check") == "function",
                 f"version {page.js('return quornel.version')}")

    # The table of cases every front end reads, through the page's engine.
    table = json.loads((pathlib.Path(__file__).resolve().parents[2] / "tests/fixtures/front_ends.json").read_text("utf-8"))
    got = page.js("""
        const [t] = arguments, q = window.quornel;
        const bytes = (hex) => Uint8Array.from(hex.match(/../g) ?? [], (b) => parseInt(b, 16));
        const hex = (data) => Array.from(data, (b) => b.toString(16).padStart(2, "0")).join("");
        const findings = (c, language) => q.check(c.text, { rules: c.rules, language }).map((f) => ({
          line: f.line, column: f.column, end_column: f.endColumn, rule: f.rule, text: f.text,
          replacement: f.replacement, message: f.message }));
        return {
          decode: t.decode.map((c) => q.decode(bytes(c.bytes), c.encoding)),
          encode: t.encode.map((c) => hex(q.encode(c.text, c.encoding, { errors: c.errors }))),
          apply: t.apply.map((c) => q.apply(c.filter, c.text)),
          check: t.check.map((c) => findings(c, "en")),
          check_ja: t.check.map((c) => findings(c, "ja").map((f) => f.message)),
          guess: t.guess.map((c) => q.guess(bytes(c.bytes)).commandLine),
        };""", table)
    want = {
        "decode": [c["text"] for c in table["decode"]],
        "encode": [c["bytes"] for c in table["encode"]],
        "apply": [c["result"] for c in table["apply"]],
        "check": [[{k: v for k, v in f.items() if k != "message_ja"} for f in c["findings"]] for c in table["check"]],
        "check_ja": [[f["message_ja"] for f in c["findings"]] for c in table["check"]],
        "guess": [c["command_line"] for c in table["guess"]],
    }
    wrong = {k: (got[k], want[k]) for k in want if got[k] != want[k]}
    checks.check("the front ends' table of cases gives the same answers in the page", not wrong, str(wrong)[:800])

    # The language switch, remembered across a reload.
    page.el("#lang").click()
    english = page.js("return [document.documentElement.lang, document.getElementById('h-open').textContent]")
    ready.append(page.load(url))
    after = page.js("return [document.documentElement.lang, document.getElementById('h-open').textContent]")
    page.el("#lang").click()
    ready.append(page.load(url))
    checks.check("English switch, kept after a reload, and back", english == ["en", "1. Open"] and after == english
                 and page.js("return document.getElementById('h-open').textContent") == "1. 開く", f"{english} {after}")

    median = statistics.median(ready)
    checks.check(f"ready within {READY_TARGET_MS} ms of navigation (median of 3 loads)", median <= READY_TARGET_MS,
                 "loads: " + ", ".join(f"{ms:.0f} ms" for ms in ready))

    page.open_files(sj, u8, short)
    names = page.js("return [...document.querySelectorAll('#docs button')].map((b) => b.textContent)")
    checks.equal("three files open through the file input", names, ["sj.txt", "u8.txt", "short.txt"])

    for path in (sj, u8, short):
        page.show(path.name)
        shown, text = page.guess()
        checks.equal(f"guess of {path.name} ({text})", shown, cli.guess(path))
    page.show("short.txt")
    checks.check("the doubt is shown when the guess is close", "euc-jp" in page.guess()[1], page.guess()[1])

    # Findings with the default rule, and with rules chosen on the page.
    page.show("u8.txt")
    got = page.findings()
    checks.equal("findings of u8.txt (default rule shift_jis)", got, cli.findings(u8, ["shift_jis"]))
    checks.check("u8.txt has the findings the fixture is made for",
                 {f[4] for f in got} == {"〜", "—", "剝", "\u3099", "𠮟"}, f"{len(got)} findings")
    page.show("sj.txt")
    rules = ["shift_jis", "hankaku-kana", "jis-charset"]
    page.set_rules(rules)
    checks.equal("findings of sj.txt with rules " + ", ".join(rules), page.findings(), cli.findings(sj, rules))

    # Several rules find the same characters: one row for each place, the
    # rule that speaks for it and the others named beside it.
    page.show("u8.txt")
    rules = ["shift_jis", "jisx0208", "ansi", "nfc"]
    page.set_rules(rules)
    places, japanese = page.findings(), page.findings("ja")
    every = cli("check", "--format", "json", "--no-config", *[a for r in rules for a in ("--rule", r)], u8, ok=(1,))
    rule_cells = page.js("return [...document.querySelectorAll('#findings td.rule')].map((c) => c.textContent)")
    checks.equal("one row per place, as `quornel check` prints them (rules " + ", ".join(rules) + ")",
                 places, cli.findings(u8, rules))
    checks.check("the places are fewer than the findings, and the rule column names the others",
                 len(places) < len(every.stdout.splitlines()) and rule_cells[0] == "shift_jis (+jisx0208, ansi)",
                 f"{len(places)} rows, {len(every.stdout.splitlines())} findings; {rule_cells}")
    checks.check("in Japanese the same rows, each message in Japanese",
                 [f[:6] + f[7:] for f in japanese] == [f[:6] + f[7:] for f in places]
                 and japanese[0][6] == "〜 U+301C 波ダッシュ → ～ U+FF5E 全角チルダ", f"{japanese[:2]}")
    page.set_rules(["shift_jis"])

    # Enter on a finding's button shows it in the text: highlighted and selected.
    page.show("u8.txt")
    buttons = page.d.find_elements(By.CSS_SELECTOR, "#findings tbody button")
    buttons[4].send_keys(Keys.ENTER)
    state = page.js("""return [document.querySelector('#findings tr.current')?.dataset.text,
        document.querySelector('#text mark.current')?.textContent, String(getSelection()),
        document.activeElement.textContent]""")
    want = got[4][4]
    checks.check("Enter on a finding marks and selects it in the text", state[:3] == [want] * 3
                 and state[3] == f"{got[4][0]}:{got[4][1]}", f"{state}, want {want!r}")

    # Filter 9's table: import, shown, exported byte for byte.
    table_dir = work / "table"
    table_dir.mkdir()
    table_file = table_dir / "Quornel_SJIS.tbl"
    table_file.write_bytes(table_bytes(TABLE_ENTRIES))
    page.el("#table-import").send_keys(str(table_file))
    page.wait("the table", lambda: page.js("return document.querySelectorAll('#table-entries li').length"))
    # Units cross as numbers: a lone surrogate does not survive WebDriver.
    shown = page.js("""return [...document.querySelectorAll('#table-entries li')].map(
        (li) => Array.from(li.dataset.entry, (c) => c.charCodeAt(0)))""")
    checks.equal("imported table entries shown", shown, [[ord(c) for c in e] for e in TABLE_ENTRIES])
    name, data = page.export_table()
    checks.check("exported table is the imported file byte for byte", name == "Quornel_SJIS.tbl"
                 and data == table_file.read_bytes(), f"{name}, {len(data)} bytes")

    # Answering with the table: the text and the reordered table as filter 9
    # leaves them with the same table file.
    prefilled = page.js("""return [...document.querySelectorAll('#lacking tbody tr')].map((r) => [
        r.querySelector('input[type=text]').dataset.unit.charCodeAt(0), r.querySelector('input[type=text]').value,
        r.querySelector('input[type=checkbox]').checked])""")
    checks.check("the answers are prefilled from the table, removal included",
                 all(a in prefilled for a in ([ord("剝"), "剥", False], [ord("〜"), "～", False],
                                              [0xD842, "叱", False], [0xDF9F, "", True])), str(prefilled))
    fields = page.d.find_elements(By.CSS_SELECTOR, "#lacking input[type=text]")
    for field, (unit, value, _) in zip(fields, prefilled):
        if value and not any(e[:1] == chr(unit) for e in TABLE_ENTRIES):
            # A suggestion the command line's table does not hold: keep the runs alike.
            field.clear()
    page.el("#table-apply").click()
    cli_table = work / "cli-table"
    shutil.copytree(table_dir, cli_table)
    want = cli("run", "sjis-replace", "--table-dir", cli_table, u8).stdout
    name, data = page.save("utf-8")
    checks.check("filter 9 with the table: saved text as `quornel run sjis-replace`", (name, data) == ("u8.utf-8.txt", want),
                 f"{name}: {data.decode(errors='replace')!r} vs {want.decode(errors='replace')!r}")
    _, data = page.export_table()
    checks.check("filter 9 with the table: table reordered as the command line leaves it",
                 data == (cli_table / "Quornel_SJIS.tbl").read_bytes(), f"{len(data)} bytes")

    # Undo, then a filter: the changes shown, then saved as Shift_JIS.
    page.el("#undo").click()
    checks.check("undo goes back to the text as read", page.js("return document.querySelectorAll('#diff .hunk').length") == 0)
    page.apply("6")
    diff = page.js("""return [...document.querySelectorAll('#diff .hunk')].map((h) => [
        h.querySelector('.ln').textContent, [...h.querySelectorAll('del')].map((e) => e.textContent).join('|'),
        [...h.querySelectorAll('ins')].map((e) => e.textContent).join('|')])""")
    checks.equal("nfc: the change shown as a run (line, deleted, inserted)", diff, [["1 行目", "か\u3099", "が"]])
    cli_run = cli("run", "nfc", "--output-encoding", "cp932", u8)
    page.choose("#out-enc", "cp932")
    info = page.js("return [document.getElementById('save-info').dataset.substitutes, document.getElementById('save-info').textContent]")
    checks.equal(f"characters written as look-alikes or ? before saving ({info[1]})", int(info[0]),
                 lacked(cli_run.stderr.decode()))
    name, data = page.save("cp932")
    want = lookalike_reference(cli, work, "nfc", u8)
    checks.check("nfc saved as Shift_JIS with look-alikes: bytes of `quornel run nfc`, `check --fix`, "
                 "`run --output-encoding cp932`", (name, data) == ("u8.shift_jis.txt", want),
                 f"{name}: {data.decode('cp932', errors='replace')!r}, {len(data)} vs {len(want)} bytes")
    done = page.js("return document.getElementById('save-done').textContent")
    checks.equal("the save is confirmed beside the button: name, encoding, size", done,
                 f"保存しました: u8.shift_jis.txt (Shift_JIS(Windows)、{len(data)} バイト)")
    save_names(page, checks)

    # Screenshot with findings, one chosen, and the change shown.
    page.d.find_elements(By.CSS_SELECTOR, "#findings tbody button")[0].click()
    shot = out.out / "quornel-page.png"
    page.screenshot(shot)
    checks.check("screenshot with findings", shot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", str(shot.resolve()))

    page.show("sj.txt")
    page.apply("3")
    want = cli("run", "jisx0208-reverse", "--input-encoding", "auto", "--output-encoding", "utf-16", sj).stdout
    name, data = page.save("utf-16le-bom")
    checks.check("jisx0208-reverse saved as UTF-16LE with mark: bytes of `quornel run ... --output-encoding utf-16`",
                 (name, data) == ("sj.utf-16le.txt", want), f"{name}, {data[:8].hex()}… {len(data)} vs {len(want)} bytes")

    # A name typed in: an unknown one gives the engine's message and no saving.
    page.choose("#out-enc", "")
    field = page.el("#out-enc-other")
    field.send_keys("shift-jiss")
    info = page.js("return document.getElementById('save-info').textContent")
    cli_error = cli("run", "nfc", "--output-encoding", "shift-jiss", sj, ok=(2,)).stderr.decode()
    checks.check("an unknown encoding name shows the RangeError and saving waits", "shift-jiss" in info
                 and "did you mean" in info and not page.el("#save").is_enabled(), f"page: {info!r}; quornel: {cli_error.strip()!r}")
    name, data = page.save("", "utf-16be")
    want = cli("run", "jisx0208-reverse", "--input-encoding", "auto", "--output-encoding", "utf-16be", sj).stdout
    checks.check("a typed encoding name (utf-16be) saves as `quornel run`, the name saying it", data == want
                 and name == "sj.utf-16be.txt", f"{name}: {len(data)} vs {len(want)} bytes")

    # Reading the close guess the other way, and a strict failure noted.
    page.show("short.txt")
    page.choose("#in-enc", "utf-8")
    errors = page.js("const e = document.getElementById('doc-errors'); return [e.dataset.count, e.textContent]")
    cli_error = cli("run", "nfc", "--input-encoding", "utf-8", short, ok=(1,)).stderr.decode().strip()
    offsets = [re.findall(r"at byte offset (\d+)", s) for s in (errors[1], cli_error)]
    checks.check("undecodable bytes noted, at the offset the command line names", int(errors[0]) >= 1
                 and offsets[0] == offsets[1] == ["0"], f"page {errors}; quornel {cli_error!r}")
    page.choose("#in-enc", "euc-jp")
    page.apply("6")
    name, data = page.save("utf-8")
    want = cli("run", "nfc", "--input-encoding", "euc-jp", short).stdout
    checks.equal("short.txt read as EUC-JP instead and saved as UTF-8", data, want)

    # Pasted text, and a file dropped on the page (a drop event carrying a File).
    page.el("#paste-box summary").click()
    page.el("#paste").send_keys(UTF8_TEXT.replace("\n", Keys.ENTER))
    page.el("#paste-use").click()
    checks.equal("pasted text: findings as for the same text in a file", page.findings(), cli.findings(u8, ["shift_jis"]))
    page.js("""const t = new DataTransfer();
        t.items.add(new File([new Uint8Array(arguments[0])], 'drop.txt'));
        document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: t, bubbles: true }));""",
            list(sj.read_bytes()))
    page.wait("the dropped file", lambda: "drop.txt" in page.js(
        "return [...document.querySelectorAll('#docs button')].map((b) => b.textContent)"))
    page.show("drop.txt")
    checks.equal("a dropped file opens with its guess", page.guess()[0], cli.guess(sj))

    microsoft_only_checks(page, checks)
    repair_checks(page, cli, checks, work, out)

    # Every text in English too, the dynamic ones included.
    page.el("#lang").click()
    text = page.js("return document.body.innerText")
    missing = re.findall(r".{0,20}(?:undefined|null|NaN|\[object).{0,20}", text)
    japanese = re.findall(r"[\u3040-\u30ff]{2,}", re.sub(r"(?s)#text|<[^>]*>", "", page.js(
        "return [...document.querySelectorAll('h1, h2, h3, label, button, summary, legend, th, p')].filter("
        "(e) => !e.closest('#docs, #doc, #zips, #text, #diff, #findings tbody, #lacking tbody, #table-entries ol, #lang'))"
        ".map((e) => e.innerText).join(' ')")))
    checks.check("the English page has no missing or Japanese texts", not missing and not japanese,
                 f"missing {missing}, Japanese {japanese}")
    page.el("#lang").click()

    # 360 px wide: the page itself must not scroll sideways.
    page.show("u8.txt")
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 800, "deviceScaleFactor": 1, "mobile": True})
    time.sleep(0.2)
    widths = page.js("return [innerWidth, document.documentElement.scrollWidth, document.documentElement.clientWidth]")
    checks.check("no horizontal scrolling at 360 px", widths[0] == 360 and widths[1] <= widths[2],
                 f"innerWidth {widths[0]}, scrollWidth {widths[1]}, clientWidth {widths[2]}")
    page.screenshot(out.out / "quornel-page-360.png")
    # The text of u8.txt as it was read (the one open has been through NFC).
    page.paste(UTF8_TEXT)
    rules = ["shift_jis", "jisx0208", "ansi", "nfc"]
    page.set_rules(rules)
    places = len(cli.findings(u8, rules))
    for language, needed in (("en", ["U+301C", "KATAKANA-HIRAGANA", "FULLWIDTH", "IDEOGRAPH-20B9F"]), ("ja", ["U+301C", "U+3099"])):
        if page.js("return document.documentElement.lang") != language:
            page.el("#lang").click()
        time.sleep(0.1)
        rows, wrapped, words, split, width, client, box, box_client = page.js(SPLIT_WORDS_JS, "#findings")
        checks.check(f"360 px, {language}: one row per place, no word or code point of a finding split across lines, "
                     "nothing wider than the page", rows == places and wrapped > 0 and not split
                     and all(w in words for w in needed) and width <= client and box <= box_client,
                     f"{rows} rows of {places} places, {wrapped} messages on several lines; split {split}; "
                     f"missing {[w for w in needed if w not in words]}; "
                     f"page {width}/{client} px, table {box}/{box_client} px")
    # In Japanese the table names the characters as Japanese users know them.
    lacking_ja = page.js("return document.getElementById('lacking').textContent")
    checks.check("in Japanese the table of what Shift_JIS lacks names 〜 波ダッシュ", "波ダッシュ" in lacking_ja,
                 lacking_ja[:200])
    page.el("#lang").click()  # back to English, whose long names are the ones that could split
    time.sleep(0.1)
    rows, _, words, split, width, client, box, box_client = page.js(SPLIT_WORDS_JS, "#lacking")
    checks.check("360 px: the table of what Shift_JIS lacks splits no word either, nor is wider than the page",
                 rows and not split and "IDEOGRAPH-525D" in words and width <= client and box <= box_client,
                 f"{rows} rows; split {split}; page {width}/{client} px, table {box}/{box_client} px")
    page.set_rules(["shift_jis"])
    page.show("long.txt")
    time.sleep(0.2)
    widths = page.js("return [innerWidth, document.documentElement.scrollWidth, document.documentElement.clientWidth]")
    rows, _, words, split, width, client, box, box_client = page.js(SPLIT_WORDS_JS, "#repairs")
    checks.check("no horizontal scrolling at 360 px with the mojibake notice and the ZIP files, no word split",
                 widths[0] == 360 and widths[1] <= widths[2] and page.repairs() and rows and not split
                 and box <= box_client, f"scrollWidth {widths[1]}; {rows} repairs, split {split}, table {box}/{box_client} px")
    page.screenshot(out.out / "quornel-repair-360.png")
    page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # Nothing left the machine: every request was for the page itself. The
    # browser's own new-tab page (chrome: URLs in a chrome: document), shown
    # before the first navigation, is no part of the page and is left out.
    scheme = lambda url: urllib.parse.urlsplit(url).scheme
    urls, browser = [], 0
    for entry in page.d.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            params = message["params"]
            if scheme(params.get("documentURL", "")) == "chrome":
                browser += 1
            else:
                urls.append(params["request"]["url"])
    outside = [u for u in urls if scheme(u) not in ("file", "data", "blob")]
    checks.check("no network request", urls and not outside,
                 f"{len(urls)} requests, schemes {sorted({scheme(u) for u in urls})}; {browser} of the browser's "
                 "new-tab page left out" + (f"; outside: {outside[:5]}" if outside else ""))
    severe = [e["message"] for e in page.d.get_log("browser") if e["level"] == "SEVERE"]
    checks.check("no error in the console (a blocked request or script would show here)", not severe, "; ".join(severe)[:500])

    if out.package:
        package_in_browser(page, checks, work, pathlib.Path(out.package))


def microsoft_only_checks(page, checks):
    """Saving as EUC-JP or ISO-2022-JP names the characters only Microsoft's
    forms of them have, and writes them as JIS X 0208 when asked."""
    page.paste(MICROSOFT_TEXT)
    page.choose("#out-enc", "euc-jp")
    listed = page.js("return [...document.querySelectorAll('#microsoft-list li')].map((li) => [li.dataset.char, li.dataset.form])")
    summary = page.js("return document.getElementById('microsoft-summary').textContent")
    # Told apart without the page: CP932 writes them in the NEC row 13 (87),
    # the NEC-selected rows (ED, EE) or the IBM extension rows (FA-FC).
    microsoft = [c for c in dict.fromkeys(MICROSOFT_TEXT) if c.encode("cp932")[0] in (0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC)]
    checks.check("EUC-JP: the characters only CP51932 has are named, with what would go instead",
                 [c for c, _ in listed] == microsoft == list(MICROSOFT_FORMS) and dict(listed) == MICROSOFT_FORMS
                 and "CP51932" in summary, f"{listed}; {summary!r}")
    name, data = page.save("euc-jp")
    refused = None
    try:
        data.decode("euc_jp")
    except UnicodeDecodeError as e:
        refused = e
    checks.check("saved as they are, Python's euc_jp refuses them and euc_jis_2004 reads 髙 as 郄, as the page says",
                 name == "text.euc-jp.txt" and refused is not None and "郄" in data.decode("euc_jis_2004", "replace"),
                 f"{name}: {refused}")
    page.el("#jis-forms").click()
    name, data = page.save("euc-jp")
    done = page.js("return document.getElementById('save-done').textContent")
    checks.check("EUC-JP without them: Python's euc_jp reads the look-alikes and JIS X 0208 forms",
                 name == "text.euc-jp.txt" and data.decode("euc_jp") == MICROSOFT_PLAIN
                 and done.startswith("保存しました: text.euc-jp.txt (EUC-JP、") and f"{len(MICROSOFT_FORMS)} 文字を" in done,
                 f"{name}: {data.decode('euc_jp', 'replace')!r}; {done!r}")
    name, data = page.save("iso-2022-jp")
    summary = page.js("return document.getElementById('microsoft-summary').textContent")
    checks.check("ISO-2022-JP (CP50220) the same: Python's iso2022_jp reads what is saved",
                 "CP50220" in summary and name == "text.iso-2022-jp.txt" and data.decode("iso2022_jp") == MICROSOFT_PLAIN,
                 f"{name}: {data!r}")
    page.choose("#out-enc", "cp932")
    checks.check("Shift_JIS has them all: nothing named", page.js("return document.getElementById('microsoft').hidden"))


def save_names(page, checks):
    """The name a file is saved under says the encoding, before the
    extension, in place of one the name says already."""
    kept = page.js("return [document.getElementById('out-name').value, document.getElementById('out-enc').value]")
    cases = [("u8.txt", "cp932", "u8.shift_jis.txt"), ("memo.euc-jp.txt", "utf-8", "memo.utf-8.txt"),
             ("a.b.txt", "iso-2022-jp", "a.b.iso-2022-jp.txt"), ("README", "utf-8-sig", "README.utf-8-bom"),
             ("notes.sjis", "euc-jp", "notes.euc-jp"), ("表.cp932.csv", "utf-16le-bom", "表.utf-16le.csv")]
    got = []
    for name, encoding, _ in cases:
        page.choose("#out-enc", encoding)
        page.js("const f = document.getElementById('out-name'); f.value = arguments[0];"
                "f.dispatchEvent(new Event('input'))", name)
        got.append(page.js("return document.querySelector('#save-as .file')?.textContent"))
    page.js("const f = document.getElementById('out-name'); f.value = arguments[0];"
            "f.dispatchEvent(new Event('input'))", kept[0])
    page.choose("#out-enc", kept[1])
    checks.equal("saved names say the encoding", got, [c[2] for c in cases])


def repair_checks(page, cli, checks, work, out):
    """Mojibake: the notice, the repairs as `quornel repair --explain` finds
    them, accepting and refusing; a long text taken in pieces; ZIP files."""
    least = page.js("return quornel.defaultMinConfidence")
    page.paste("縺薙ｓ縺ｫ縺｡縺ｯ")
    rows = page.repairs()
    notice = page.js("return document.getElementById('h-garbled').textContent")
    page.el("#repair-all").click()
    checks.check("pasted 縺薙ｓ縺ｫ縺｡縺ｯ: the notice, and accepting gives こんにちは",
                 notice == "文字化けしているようです" and len(rows) == 1 and page.text() == "こんにちは",
                 f"{notice!r}, {rows}, text {page.text()!r}")

    garbled = work / "garbled.txt"
    garbled.write_bytes(GARBLED_TEXT.encode("utf-8"))
    page.paste(GARBLED_TEXT)
    rows = page.repairs()
    checks.equal("the repairs listed are those of `quornel repair --explain`", rows, explained(cli, garbled, least))
    checks.check("an uncertain repair is marked with its confidence", any(
        not r[5] for r in rows) and all(f"{r[6]}%" in page.js(
            "return document.querySelectorAll('#repairs tbody tr')[arguments[0]].textContent", i)
            for i, r in enumerate(rows) if not r[5]), str([r for r in rows if not r[5]]))
    # Refuse the first, accept the second: only the second goes in.
    buttons = lambda i: page.d.find_elements(By.CSS_SELECTOR, f"#repairs tbody tr:nth-child({i + 1}) button")
    buttons(0)[1].click()
    buttons(1)[0].send_keys(Keys.ENTER)
    decided = page.js("return [...document.querySelectorAll('#repairs tbody tr')].slice(0, 3).map((r) => r.dataset.decision)")
    want = GARBLED_TEXT.replace("‚±‚ñ‚É‚¿‚Í", "こんにちは", 1)
    checks.check("refused and accepted one by one: only the accepted one is in the text",
                 decided == ["refused", "accepted", "pending"] and page.text() == want, f"{decided}")
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 800, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
    time.sleep(0.2)
    bottom = page.js("return Math.ceil(document.getElementById('garbled').getBoundingClientRect().bottom + scrollY) + 16")
    shot = out.out / "quornel-repair.png"
    page.screenshot(shot, {"x": 0, "y": 0, "width": 800, "height": bottom})
    page.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    checks.check("screenshot of a repair", shot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", str(shot.resolve()))
    page.el("#lang").click()
    english = page.js("return [document.getElementById('h-garbled').textContent, document.getElementById('repair-all').textContent]")
    page.el("#lang").click()
    checks.equal("the notice in English", english, ["This text looks garbled (mojibake)", "Accept all"])
    page.el("#repair-all").click()
    name, data = page.save("utf-8")
    checks.equal("accept all, saved: the text `quornel repair` writes", data,
                 cli("repair", "--min-confidence", least, garbled).stdout)
    page.el("#undo").click()
    again = page.repairs()
    checks.check("undo takes the repairs back, and those left are listed again", len(again) == len(rows) - 1
                 and page.text() == want, f"{len(again)} of {len(rows)}")

    # A text of many pieces (the page repairs one piece at a time, cut at
    # line breaks): the same repairs as the command line on the whole.
    lines = [f"{n}行目: 縺薙ｓ縺ｫ縺｡縺ｯ、" + "あ" * (n % 17) + " ƒtƒ@ƒCƒ‹.txt" if n % 3 == 0 else
             f"これは{n}番目の普通の文章です。" + "い" * (n % 23) for n in range(900)]
    long_text = "\n".join(lines) + "\n"
    long_file = work / "long.txt"
    long_file.write_bytes(long_text.encode("utf-8"))
    page.open_files(long_file)
    rows = page.repairs(timeout=120)
    checks.check(f"a long text ({len(long_text)} units) repaired piece by piece as `quornel repair` repairs it whole",
                 rows == explained(cli, long_file, least), f"{len(rows)} repairs")

    # ZIP files: the repaired archive saved beside; a damaged one says why.
    entries = [("報告書/売上表.csv".encode("cp932"), "月,売上\n1,100\n".encode("cp932") * 40, 8),
               (b"readme.txt", b"plain\n", 0), ("写真.jpg".encode("cp932"), bytes(range(256)), 0)]
    archive = zip_archive(entries)
    drop = """const t = new DataTransfer();
        for (const [bytes, name] of arguments[0]) t.items.add(new File([new Uint8Array(bytes)], name));
        document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: t, bubbles: true }));"""
    page.js(drop, [[list(archive), "報告.zip"], [list(archive[:-10]), "壊れた.zip"]])
    page.wait("the ZIP files", lambda: page.js("return document.querySelectorAll('#zips .zip').length") == 2)
    link = page.js("return document.querySelector('#zips a[download]').download")
    name, data = page.download(lambda: page.el("#zips a[download]"))
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        names, read, bad = z.namelist(), [z.read(n) for n in z.namelist()], z.testzip()
    checks.check("a dropped ZIP gives <name>-repaired.zip with the names in Japanese and the data as it was",
                 (link, name) == ("報告-repaired.zip",) * 2 and names == ["報告書/売上表.csv", "readme.txt", "写真.jpg"]
                 and read == [e[1] for e in entries] and bad is None, f"{link}, {name}: {names}")
    damaged = page.js("return document.querySelector('#zips .zip[data-name=\"壊れた.zip\"]').textContent")
    checks.check("a damaged ZIP says what is wrong and offers nothing to save", "not a ZIP archive" in damaged
                 and page.js("return document.querySelectorAll('#zips a[download]').length") == 1, damaged)


def package_in_browser(page, checks, work, package):
    """The npm package as a browser takes it: quornel.mjs imported from a
    server (here one on the loopback, after the page's own checks), which
    fetches quornel.wasm beside it."""
    import functools
    import http.server
    import threading

    site = work / "site"
    shutil.copytree(package, site)
    (site / "index.html").write_text(
        '<!doctype html><meta charset="utf-8"><script type="module">'
        'import { load } from "./quornel.mjs";'
        'load().then((q) => { window.result = [q.apply("nfc", "\\u304b\\u3099"), '
        'Array.from(q.encode("\\uff5e\\u3067\\u3059", "shift_jis")), q.check("\\u2014")[0].message]; },'
        ' (e) => { window.result = String(e); });</script>', encoding="utf-8")
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        page.d.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
        result = page.wait("the package's first calls", lambda: page.js("return window.result ?? null"))
    finally:
        server.shutdown()
    checks.equal("the package imported in the browser fetches quornel.wasm and works", result,
                  ["\u304c", [0x81, 0x60, 0x82, 0xc5, 0x82, 0xb7], "\u2014 U+2014 EM DASH \u2192 \u2015 U+2015 HORIZONTAL BAR"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="quornel.html")
    parser.add_argument("--quornel", required=True, help="the native command line")
    parser.add_argument("--out", required=True, type=pathlib.Path, help="folder for the screenshots")
    parser.add_argument("--package", help="the npm package's folder, to import it in the browser too")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    checks = Checks()
    work = pathlib.Path(tempfile.mkdtemp(prefix="quornel-page-"))
    downloads = work / "downloads"
    downloads.mkdir()
    driver = start_chromium(work / "profile", downloads)
    try:
        run(Page(driver, downloads), Cli(os.path.abspath(args.quornel)), checks, work, args)
    except Exception:
        checks.check("the test ran to its end", False, traceback.format_exc())
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
