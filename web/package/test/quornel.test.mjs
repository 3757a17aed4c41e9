// The package against the command line: each function on the same inputs
// as `quornel run`, `check`, `guess` give their answers for, the bundled
// sample and CPython's CJK test files among them. Run with
//   QUORNEL_PACKAGE=<package dir> QUORNEL_EXE=<quornel> node --test web/package/test/
// CPython's files are found through python3 (its test package); without it
// those cases are skipped.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = resolve(here, "../../..");
const packageDir = resolve(process.env.QUORNEL_PACKAGE ?? join(source, "build/web/web/package"));
const exe = process.env.QUORNEL_EXE ?? join(source, "build/default/host/quornel");
const { load } = await import(join(packageDir, "quornel.mjs"));
const q = await load();

const scratch = mkdtempSync(join(tmpdir(), "quornel-node-"));
const sample = readFileSync(join(source, "samples/sample.txt"));

// What the command line prints for `args` on `input` (a file's bytes).
function cli(args, input) {
  const file = join(scratch, "input");
  writeFileSync(file, input);
  const run = spawnSync(exe, [...args.map((a) => (a === "FILE" ? file : a))], {
    env: { ...process.env, QUORNEL_ACP: "932" },
    maxBuffer: 1 << 28,
  });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

// How many characters `quornel run` says the output code page lacks: a
// count, or each one named (and how many more).
function lacked(stderr) {
  const count = /(\d+) character\(s\) that code page \d+ lacks/.exec(stderr);
  if (count) return Number(count[1]);
  return (stderr.match(/lacks it; written as/g) ?? []).length + Number(/and (\d+) more/.exec(stderr)?.[1] ?? 0);
}

function cpythonCjkFiles() {
  try {
    const dir = execFileSync("python3", ["-c", "import os, test; print(os.path.dirname(test.__file__))"])
      .toString().trim();
    const cjk = join(dir, "cjkencodings");
    return existsSync(cjk) ? cjk : null;
  } catch {
    return null;
  }
}
const cjk = cpythonCjkFiles();

test("version: the engine's, as `quornel --version` says it", () => {
  const said = cli(["--version"], "").stdout.toString().split("\n")[0];
  assert.equal(`quornel ${q.version}`, said);
});

test("filters: the ten, with the names `quornel run` takes", () => {
  const filters = q.filters();
  assert.equal(filters.length, 10);
  assert.deepEqual(filters.map((f) => f.index), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  const usage = cli(["run", "--help"], "").stdout.toString();
  for (const f of filters) {
    assert.match(usage, new RegExp(`${f.index} ${f.shortName}\\b`));
    assert.ok(f.name.length > 0 && f.description.length > 0);
  }
});

test("apply: every filter 0-8 gives what `quornel run` gives on the sample", () => {
  const text = q.decode(sample, "utf-8");
  for (let filter = 0; filter <= 8; ++filter) {
    const native = cli(["run", "--no-progress", String(filter), "FILE"], sample);
    assert.equal(native.status, 0, native.stderr);
    const ours = q.apply(filter, text);
    assert.equal(ours, native.stdout.toString(), `filter ${filter}`);
    assert.equal(q.apply(q.filters()[filter].shortName, text), ours);
  }
});

test("apply: NFC and NFD of every character both Unicode versions know, as the command line gives them", () => {
  // The module normalizes with the JavaScript engine's own tables (node
  // says which Unicode version in process.versions.unicode); the command
  // line with ICU's. The names table is from the native build's ICU: a
  // character it names is in both versions.
  let text = "";
  for (let c = 0x20; c <= 0x10ffff; ++c) {
    if ((c >= 0xd800 && c <= 0xdfff) || (c >= 0x7f && c < 0xa0)) continue;
    const name = q.characterName(String.fromCodePoint(c));
    if (name.startsWith("<")) continue;
    text += String.fromCodePoint(c) + (c % 64 === 0 ? "\n" : " ");
  }
  const bytes = Buffer.from(text, "utf-8");
  const nfd = cli(["run", "--no-progress", "nfd", "FILE"], bytes);
  const nfc = cli(["run", "--no-progress", "nfc", "FILE"], bytes);
  assert.equal(nfd.status, 0, nfd.stderr);
  assert.equal(q.apply("nfd", text), nfd.stdout.toString(), `nfd (node's Unicode ${process.versions.unicode})`);
  assert.equal(q.apply("nfc", text), nfc.stdout.toString(), "nfc");
  const composed = cli(["run", "--no-progress", "nfc", "FILE"], nfd.stdout);
  assert.equal(q.apply("nfc", nfd.stdout.toString()), composed.stdout.toString(), "nfc of nfd");
});

test("apply: a long text, taken in pieces, gives what the command line gives", () => {
  // The module takes NFC and NFD of a long text 2^18 units at a time, cut
  // before a character nothing before it reaches across: marks to reorder
  // and join, jamo and a pair of surrogates placed across the first
  // piece's end at each offset; and runs longer than a piece of characters
  // each form changes (が under NFD, U+0958 under NFC, which composes no
  // more): no place to cut, so the text is taken whole.
  const piece = 1 << 18;
  const cluster = "e\u0323\u0301\u304B\u3099\u1100\u1161\u11A8\u{1D15E}\u0301";
  const texts = [];
  for (let offset = -cluster.length; offset <= 1; ++offset) {
    const before = "\u65E5\u672C a ".repeat(piece).slice(0, piece + offset);
    texts.push(before + cluster + "\u304C\u00E9 \u30AC\n".repeat(10));
  }
  texts.push("\u304C".repeat(piece + 7) + "\u0958".repeat(piece + 7) + "a\u0301");
  for (const [i, text] of texts.entries()) {
    const bytes = Buffer.from(text, "utf-8");
    for (const form of ["nfc", "nfd"]) {
      const native = cli(["run", "--no-progress", form, "FILE"], bytes);
      assert.equal(native.status, 0, native.stderr);
      assert.ok(q.apply(form, text) === native.stdout.toString(), `${form} of text ${i}`);
    }
  }
});

test("apply: text the filter leaves alone comes back as it was; filter 9 and unknown filters are refused", () => {
  assert.equal(q.apply("nfc", ""), "");
  assert.equal(q.apply("nfc", "plain ASCII"), "plain ASCII");
  assert.equal(q.apply("nfd", "が"), "か\u3099");
  // A pair split across nothing: the emoji stays whole; an unpaired
  // surrogate passes through as itself.
  assert.equal(q.apply("nfc", "😀\ud800か\u3099"), "😀\ud800が");
  assert.throws(() => q.apply(9, "a"), RangeError);
  assert.throws(() => q.apply("sjis-replace", "a"), RangeError);
  assert.throws(() => q.apply("nfkc", "a"), { name: "RangeError", message: /unknown filter "nfkc" \(known: 0 cp932/ });
  assert.throws(() => q.apply(10, "a"), RangeError);
  assert.throws(() => q.apply(null, "a"), TypeError);
  assert.throws(() => q.apply("nfc", 5), TypeError);
});

test("decode and encode: CPython's CJK test files read and written as the command line does", { skip: !cjk && "no CPython test files" }, () => {
  // Our name for each file's encoding (all in the MIME database).
  const names = {
    "shift_jis": "shift_jis", "euc_jp": "euc-jp", "iso2022_jp": "iso-2022-jp", "cp949": "cp949",
    "euc_kr": "euc-kr", "gb2312": "gb2312", "gbk": "gbk", "big5": "big5", "johab": "johab",
    "shift_jisx0213": "shift_jisx0213", "euc_jisx0213": "euc_jisx0213", "iso2022_kr": "iso-2022-kr",
    "big5hkscs": "big5hkscs", "gb18030": "gb18030", "hz": "hz-gb-2312",
  };
  let compared = 0;
  for (const [file, name] of Object.entries(names)) {
    const bytes = readFileSync(join(cjk, `${file}.txt`));
    const native = cli(["run", "--no-progress", "--input-encoding", name, "--output-encoding", "utf-8", "nfc", "FILE"], bytes);
    if (native.status !== 0) {
      // Refused natively (a name it does not know, or bytes it will not
      // read): refused here too.
      assert.throws(() => q.apply("nfc", q.decode(bytes, name)), /./, `${file}: ${native.stderr}`);
      continue;
    }
    const text = q.decode(bytes, name);
    assert.equal(q.apply("nfc", text), native.stdout.toString(), `${file} decoded`);
    // And back: the text in the file's encoding, with Windows' best fit.
    const back = cli(["run", "--no-progress", "--output-encoding", name, "nfc", "FILE"], native.stdout);
    if (back.status === 0) {
      assert.deepEqual(Buffer.from(q.encode(q.apply("nfc", text), name, { errors: "best-fit" })), back.stdout, `${file} encoded`);
    }
    ++compared;
  }
  assert.ok(compared >= 8, `only ${compared} files compared`);
});

test("guess: as `quornel guess` on the sample, CPython's files and short texts", () => {
  const inputs = [["sample", sample], ["empty", Buffer.alloc(0)], ["ascii", Buffer.from("plain\n")],
                  ["utf-8 with mark", Buffer.from("\ufeff日本語", "utf-8")],
                  ["utf-16le", Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from("日本語", "utf-16le")])],
                  ["utf-16be", Buffer.from("\ufeff日本語のテキスト", "utf-16le").swap16()],
                  // ①これは日本語です。 in CP932: the NEC row TextDecoder's shift_jis reads too.
                  ["cp932 with ①", Buffer.from([0x87, 0x40, 0x82, 0xb1, 0x82, 0xea, 0x82, 0xcd, 0x93, 0xfa, 0x96, 0x7b,
                                               0x8c, 0xea, 0x82, 0xc5, 0x82, 0xb7, 0x81, 0x42])],
                  ["short kana", Buffer.from([0x82, 0xa0, 0x82, 0xa2])]];
  if (cjk) {
    for (const file of ["shift_jis", "euc_jp", "iso2022_jp", "shift_jis-utf8", "big5"]) {
      inputs.push([file, readFileSync(join(cjk, `${file}.txt`))]);
    }
  }
  const printed = { "utf-8-sig": "utf-8 (byte order mark)", "utf-16": "utf-16" };
  for (const [label, bytes] of inputs) {
    const line = cli(["guess", "FILE"], bytes).stdout.toString().trim().replace(/^.*?: /, "");
    const guess = q.guess(bytes);
    assert.equal(typeof guess.undecidedBytes, "number");
    const name = guess.commandLine;
    if (name === null) {
      assert.match(line, /unknown|none|not/i, label);
    } else if (guess.alternative !== null) {
      assert.ok(line.includes(name) && line.includes(guess.alternative), `${label}: ${line}`);
    } else {
      assert.ok(line.startsWith(printed[name] ?? name) || line.startsWith(name), `${label}: ours ${name}, native ${line}`);
    }
    if (name !== null && guess.alternative === null) {
      // TextDecoder reads the bytes with the label as decode() does with the name.
      assert.equal(new TextDecoder(guess.encoding).decode(bytes), q.decode(bytes, name), label);
    }
  }
});

test("check: the findings `quornel check --format json` reports, for the default rules and for several", () => {
  const fixture = Buffer.from("〜と—と−\n剝離ｶﾞ、か\u3099゛カ゛\n™ 😀 ①\n", "utf-8");
  const cases = [
    [sample, []],
    [fixture, []],
    [fixture, ["nfc", "hankaku-kana", "spacing-marks", "jis-charset"]],
    [fixture, ["cp932", "jisx0208", "ansi"]],
  ];
  for (const [bytes, rules] of cases) {
    const native = cli(["check", "--no-config", "--format", "json", ...rules.flatMap((r) => ["--rule", r]), "FILE"], bytes);
    assert.ok(native.status === 0 || native.status === 1, native.stderr);
    const expected = native.stdout.toString().split("\n").filter(Boolean).map((line) => {
      const f = JSON.parse(line);
      return { line: f.line, column: f.column, endColumn: f.end_column, rule: f.rule, text: f.text,
               replacement: f.replacement ?? null, message: f.message };
    });
    const ours = q.check(q.decode(bytes, "utf-8"), rules.length ? { rules } : undefined);
    assert.deepEqual(ours.map(({ speaks, also, ...f }) => f), expected, `rules ${rules.join(",") || "default"}`);
    assert.ok(expected.length > 0);
  }
  // Another code page for shift_jis.
  const native1252 = cli(["check", "--no-config", "--format", "json", "--codepage", "1252", "FILE"], fixture);
  assert.equal(q.check(q.decode(fixture, "utf-8"), { codepage: 1252 }).length,
               native1252.stdout.toString().split("\n").filter(Boolean).length);
  assert.deepEqual(q.checkRules().slice(0, 1), ["shift_jis"]);
  assert.throws(() => q.check("a", { rules: ["no-such-rule"] }), RangeError);
  assert.throws(() => q.check("a", { rules: [] }), RangeError);
  assert.throws(() => q.check("a", { rules: "nfc" }), TypeError);
  assert.throws(() => q.check("a", { codepage: 0 }), RangeError);
});

test("check: one finding speaks for each place, naming the others, as `quornel check` prints one line per place", () => {
  // 〜 and − are found by three rules, the decomposed が by nfc and, for its
  // mark, shift_jis and ansi; ｶﾞ by hankaku-kana alone.
  const fixture = Buffer.from("〜と−\nｶﾞ か\u3099\n", "utf-8");
  const rules = ["shift_jis", "jisx0208", "ansi", "nfc", "hankaku-kana"];
  const native = cli(["check", "--no-config", ...rules.flatMap((r) => ["--rule", r]), "FILE"], fixture);
  assert.equal(native.status, 1, native.stderr);
  const lines = native.stdout.toString().split("\n").filter(Boolean).map((line) => line.replace(/^.*?:(?=\d+:\d+: )/, ""));
  const findings = q.check(q.decode(fixture, "utf-8"), { rules });
  const speakers = findings.filter((f) => f.speaks);
  assert.deepEqual(speakers.map((f) => `${f.line}:${f.column}: ${f.rule}: ${f.message}` +
                                      (f.also.length ? ` [also: ${f.also.join(", ")}]` : "")), lines);
  assert.deepEqual(speakers.map((f) => [f.text, f.rule, f.also]), [
    ["〜", "shift_jis", ["jisx0208", "ansi"]], ["−", "shift_jis", ["jisx0208", "ansi"]],
    ["ｶﾞ", "hankaku-kana", []], ["か\u3099", "nfc", ["shift_jis", "ansi"]]]);
  // The others are there too, each speaking for nothing and naming no one.
  const others = findings.filter((f) => !f.speaks);
  assert.equal(others.length, findings.length - speakers.length);
  assert.ok(others.length >= 5 && others.every((f) => f.also.length === 0));
  for (const f of others) {
    assert.ok(speakers.some((s) => s.line === f.line && s.column <= f.column && f.column < s.endColumn &&
                                   s.also.includes(f.rule)), `${f.line}:${f.column} ${f.rule}`);
  }
});

test("check, ruleDescription, characterLabel: English and Japanese", () => {
  const message = (language) => q.check("〜", { rules: ["shift_jis"], language })[0].message;
  assert.equal(message(undefined), "〜 U+301C WAVE DASH → ～ U+FF5E FULLWIDTH TILDE");
  // Any locale name or tag of Japanese asks for Japanese; others, English.
  for (const language of ["ja", "ja-JP", "ja_JP.UTF-8", "JA"]) {
    assert.equal(message(language), "〜 U+301C 波ダッシュ → ～ U+FF5E 全角チルダ", language);
  }
  for (const language of ["en", "en-US", "fr", "C", ""]) {
    assert.equal(message(language), message(undefined), language);
  }

  const cases = [
    ["か\u3099", "en", "か\u3099 (か U+304B HIRAGANA LETTER KA + ◌゙ U+3099 COMBINING KATAKANA-HIRAGANA VOICED SOUND MARK)"],
    ["か\u3099", "ja", "か\u3099 (か U+304B ひらがな + ◌゙ U+3099 結合用濁点)"],
    ["〜", "ja", "〜 U+301C 波ダッシュ"],
    ["𠮟", "en", "𠮟 U+20B9F CJK UNIFIED IDEOGRAPH-20B9F"],
    ["", "en", "nothing"],
  ];
  for (const [text, language, label] of cases) assert.equal(q.characterLabel(text, { language }), label, `${text} ${language}`);
  // What the message says of each side is the label of its characters.
  const [f] = q.check("ｶﾞ", { rules: ["hankaku-kana"], language: "ja" });
  assert.equal(f.message, `${q.characterLabel("ｶﾞ", { language: "ja" })} → ${q.characterLabel("ガ", { language: "ja" })}`);

  // Rule descriptions: the English as the SARIF log describes each rule;
  // the Japanese from the message catalogue (English where it has none yet).
  const rules = q.checkRules();
  const sarif = JSON.parse(cli(["check", "--no-config", "--format", "sarif", ...rules.flatMap((r) => ["--rule", r]), "FILE"],
                               Buffer.from("a\n")).stdout.toString());
  const described = Object.fromEntries(sarif.runs[0].tool.driver.rules.map((r) => [r.id, r.shortDescription.text]));
  assert.deepEqual(Object.keys(described).sort(), [...rules].sort());
  for (const rule of rules) {
    assert.equal(q.ruleDescription(rule), described[rule], rule);
    assert.notEqual(q.ruleDescription(rule), rule, rule);
    assert.ok(q.ruleDescription(rule, { language: "ja" }).length > 0, rule);
  }
  assert.equal(q.ruleDescription("no-such-rule", { language: "ja" }), "no-such-rule");
  assert.throws(() => q.check("a", { language: 1 }), TypeError);
  assert.throws(() => q.ruleDescription(1), TypeError);
  assert.throws(() => q.characterLabel("a", { language: null }), TypeError);
});

test("encode: errors, names and the byte order mark", () => {
  assert.deepEqual([...q.encode("～です", "shift_jis", { errors: "lookalike" })], [0x81, 0x60, 0x82, 0xc5, 0x82, 0xb7]);
  assert.deepEqual([...q.encode("—剝", "cp932", { errors: "lookalike" })], [0x81, 0x5c, 0x94, 0x8d]);
  assert.deepEqual([...q.encode("a—b", "cp932", { errors: "replace" })], [0x61, 0x3f, 0x62]);
  assert.deepEqual([...q.encode("a—b", "cp932", { errors: "ignore" })], [0x61, 0x62]);
  assert.deepEqual([...q.encode("a", "utf-8-sig")], [0xef, 0xbb, 0xbf, 0x61]);
  assert.deepEqual([...q.encode("あ", 932)], [0x82, 0xa0]);
  assert.deepEqual([...q.encode("あ", "utf-16le")], [0x42, 0x30]);
  // What best fit writes is what `run --output-encoding` writes.
  const text = "〜−‖¢—™";
  const native = cli(["run", "--no-progress", "--output-encoding", "cp932", "cp932-reverse", "FILE"], Buffer.from(text));
  assert.deepEqual(Buffer.from(q.encode(q.apply("cp932-reverse", text), "cp932", { errors: "best-fit" })), native.stdout);
  assert.equal(q.substitutes(q.apply("cp932-reverse", text), "cp932"), lacked(native.stderr));
  // strict: a TypeError naming the offset (in UTF-16 units, as JavaScript counts).
  assert.throws(() => q.encode("😀a—", "shift_jis"), (e) =>
    e instanceof TypeError && e.start === 0 && e.end === 2 && /U\+1F600 at offset 0/.test(e.message));
  assert.throws(() => q.encode("ab—", "shift_jis"), (e) => e instanceof TypeError && e.start === 2 && e.end === 3);
  assert.throws(() => q.encode("a\ud800", "utf-8"), (e) => e instanceof TypeError && e.start === 1);
  assert.throws(() => q.encode("a", "shift-jiz"), { name: "RangeError", message: /did you mean shift-jis/ });
  assert.throws(() => q.encode("a", "utf-8", { errors: "surrogateescape" }), RangeError);
  assert.throws(() => q.encode(1, "utf-8"), TypeError);
});

test("decode: errors name the byte offset, as TextDecoder with fatal does", () => {
  assert.equal(q.decode(new Uint8Array([0x82, 0xa0, 0x81, 0x60]), "cp932"), "あ～");
  assert.equal(q.decode(new Uint8Array([0xef, 0xbb, 0xbf, 0x61]), "utf-8-sig"), "a");
  assert.equal(q.decode(new Uint8Array([0xff, 0xfe, 0x42, 0x30]), "utf-16"), "あ");
  assert.equal(q.decode(new Uint8Array([0x41, 0x82]), "cp932", { errors: "replace" }), "A\ufffd");
  assert.equal(q.decode(new Uint8Array([0x41, 0x82]), "cp932", { errors: "ignore" }), "A");
  assert.throws(() => q.decode(new Uint8Array([0x41, 0x42, 0xff]), "utf-8"), (e) =>
    e instanceof TypeError && e.start === 2 && /at byte offset 2$/.test(e.message));
  assert.throws(() => q.decode(new Uint8Array([0xef, 0xbb, 0xbf, 0xff]), "utf-8-sig"), (e) =>
    e instanceof TypeError && e.start === 3 && /at byte offset 3$/.test(e.message));
  // Bytes come as any view.
  assert.equal(q.decode(new Uint16Array([0x3042]).buffer, "utf-16le"), "あ");
  assert.throws(() => q.decode("82a0", "cp932"), TypeError);
  assert.throws(() => q.decode(new Uint8Array(1), "no-such"), RangeError);
});

test("width and truncate", () => {
  // As the Python module counts (U+3099 is a wide character of its own).
  const cases = [["", 0], ["abc", 3], ["全角abc", 7], ["ｶﾞ", 2], ["か\u3099", 4], ["😀", 1]];
  for (const [text, columns] of cases) assert.equal(q.width(text), columns, text);
  assert.equal(q.truncate("全角abc", 3), "全");
  assert.equal(q.truncate("全角abc", 100), "全角abc");
  assert.equal(q.truncate("か\u3099き", 4), "か\u3099");
  assert.equal(q.truncate("か\u3099き", 3), "");  // a mark is never cut from its base
  assert.throws(() => q.truncate("a", -1), RangeError);
  assert.equal(q.characterName("〜"), "WAVE DASH");
  // In Japanese the names Japanese users know, where there is one.
  assert.equal(q.characterName("〜", { language: "ja" }), "波ダッシュ");
  assert.equal(q.characterName("ｶ", { language: "ja" }), "半角カタカナ");
  assert.equal(q.characterName("é", { language: "ja" }), "LATIN SMALL LETTER E WITH ACUTE");
});

test("filter 9 as a table: lacking units, answers, and the table file byte for byte", () => {
  const text = "〜と—、〜と😀";
  const lacking = q.lacking(text);
  assert.deepEqual(lacking.map((l) => l.unit), ["〜", "—", "\ud83d", "\ude00"]);
  // U+2014 has no best fit in code page 932; its round trip is "?".
  assert.equal(lacking[1].suggestion, "");
  const run = q.applyTable(text, ["xfront", "—-", "〜～"]);
  assert.equal(run.text, "～と-、～と😀");
  assert.deepEqual(run.entries, ["〜～", "—-", "xfront"]);  // the last hit is in front
  assert.deepEqual(run.unanswered, ["\ud83d", "\ude00"]);
  // The file: FF FE, each entry and CR LF in UTF-16LE; read back the same,
  // an empty entry included; other encodings by their marks.
  const entries = ["〜～", "", "—-"];
  const file = q.writeTable(entries);
  assert.deepEqual([...file.slice(0, 4)], [0xff, 0xfe, 0x1c, 0x30]);
  assert.equal(file.length, 2 + (2 + 2 + 0 + 2 + 2 + 2) * 2);
  assert.deepEqual(q.readTable(file), entries);
  assert.deepEqual(q.readTable(Buffer.from("\ufeff〜～\r\n—-", "utf-8")), ["〜～", "—-"]);
  assert.deepEqual(q.readTable(new Uint8Array([0x81, 0x60, 0x81, 0x5b, 0x0a])), ["～ー"]);  // code page 932
  assert.deepEqual(q.readTable(new Uint8Array([0xff, 0xfe])), []);
  assert.throws(() => q.writeTable(["a\nb"]), RangeError);
});

test("large text: 4 MB through apply, encode and decode keeps every unit", () => {
  const line = "営業時間：9時〜17時 か\u3099 😀 ｶﾞ\n";
  const text = line.repeat(Math.ceil((4 << 20) / line.length));
  const nfd = q.apply("nfd", text);
  assert.equal(q.apply("nfc", nfd), q.apply("nfc", text));
  const bytes = q.encode(text, "utf-8");
  assert.deepEqual(Buffer.from(bytes), Buffer.from(text, "utf-8"));
  assert.equal(q.decode(bytes, "utf-8"), text);
});

// ---- Repair ---------------------------------------------------------------

// Garbled as people meet it, what was written, and the wrong reading.
const GARBLED = [
  ["縺薙ｓ縺ｫ縺｡縺ｯ", "こんにちは", "UTF-8 read as CP932"],
  ["‚±‚ñ‚É‚¿‚Í", "こんにちは", "Shift_JIS read as Windows-1252"],
  // Windows-1252 reads 81 as U+0081, which shows as nothing.
  ["ã\u0081“ã‚“ã\u0081«ã\u0081¡ã\u0081¯", "こんにちは", "UTF-8 read as Windows-1252"],
  ["ƒtƒ@ƒCƒ‹.txt", "ファイル.txt", "Shift_JIS read as Windows-1252"],
  ["､ｳ､ｳ", "ここ", "EUC-JP read as CP932"],
  ["$B$3$s$K$A$O(B", "こんにちは", "ISO-2022-JP without its escape bytes"],
];
// The same lines as the Python package's tests: the table's, a clean one,
// characters beyond the BMP before garbled stretches, a garbled field beside
// a clean one, and UTF-8 read as CP932 by a program that wrote ・ for what
// it could not read, or kept U+F8F0 for A0: repairs that are a guess.
const REPAIR_LINES = [...GARBLED.map(([garbled]) => garbled),
  "これは普通の文章です。", "😀𠮟 縺薙ｓ縺ｫ縺｡縺ｯ 😀 ‚±‚ñ‚É‚¿‚Í", "名前: 縺薙ｓ縺ｫ縺｡縺ｯ、住所: 東京都",
  "繝・繝ｼ繧ｿ繝吶・ｼ繧ｹ", "繝・繧ｹ繝・", "繝励Ο繧ｰ繝ｩ繝\uf8f0"];

test("repair: the common wrong readings, each change the stretch it names", () => {
  for (const [garbled, written, chain] of GARBLED) {
    const result = q.repair(garbled);
    assert.equal(result.text, written, garbled);
    assert.deepEqual(result.changes.map((c) => [c.chain, c.sure]), [[chain, true]], garbled);
    const c = result.changes[0];
    assert.equal(garbled.slice(c.start, c.end), c.before);
    assert.equal(garbled.slice(0, c.start) + c.after + garbled.slice(c.end), written);
  }
  // Places count UTF-16 units, as JavaScript does: 😀 and 𠮟 are two each.
  const astral = q.repair("😀𠮟 縺薙ｓ縺ｫ縺｡縺ｯ 😀 ‚±‚ñ‚É‚¿‚Í");
  assert.deepEqual(astral.changes.map((c) => [c.start, c.end, c.after]), [[5, 14, "こんにちは"], [18, 28, "こんにちは"]]);
  assert.equal(astral.text, "😀𠮟 こんにちは 😀 こんにちは");
  // Clean text comes back as it was; a lone surrogate is a character like any other.
  const clean = "これは普通の文章です。\ud800";
  assert.deepEqual(q.repair(clean), { text: clean, changes: [] });
  assert.equal(q.repair("\ud800縺薙ｓ縺ｫ縺｡縺ｯ").text, "\ud800こんにちは");
  assert.equal(q.mayBeGarbled("plain ASCII"), false);
  assert.equal(q.mayBeGarbled("縺薙ｓ縺ｫ縺｡縺ｯ"), true);
});

test("repair: minConfidence, and the errors", () => {
  const text = REPAIR_LINES.join("\n");
  const uncertain = [0, 0.9, 0.999].map((least) => {
    const { changes } = q.repair(text, { minConfidence: least });
    assert.ok(changes.every((c) => c.confidence >= least), `minConfidence ${least}`);
    return changes.filter((c) => !c.sure).length;
  });
  assert.ok(uncertain[0] > uncertain[1] && uncertain[1] > uncertain[2], String(uncertain));
  // Without a threshold the engine's own is taken, which leaves out what 0 lets in.
  assert.ok(q.defaultMinConfidence > 0 && q.defaultMinConfidence < 1);
  assert.ok(q.repair(text, {}).changes.length < q.repair(text, { minConfidence: 0 }).changes.length);
  for (const bad of [-0.1, 1.5, NaN]) assert.throws(() => q.repair("x", { minConfidence: bad }), RangeError);
  assert.throws(() => q.repair("x", { minConfidence: "0.5" }), TypeError);
  assert.throws(() => q.repair("x", 0.5), TypeError);
  assert.throws(() => q.repair(5), TypeError);
});

// A stretch as --explain shows it: controls as <U+XXXX>.
const visible = (s) => s.replace(/[\u0000-\u001f\u007f-\u009f]/g,
  (c) => `<U+${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}>`);

test("repair: the text and the changes `quornel repair --explain` gives, at several thresholds", () => {
  const text = REPAIR_LINES.join("\n") + "\n";
  const bytes = Buffer.from(text, "utf-8");
  const file = join(scratch, "input");
  // The command line is given the threshold each time: its own default
  // need not be the engine's, which repair() takes when given none.
  for (const least of [undefined, 0, 0.9]) {
    const ours = q.repair(text, least === undefined ? undefined : { minConfidence: least });
    const options = ["--min-confidence", String(least ?? q.defaultMinConfidence)];
    const repaired = cli(["repair", ...options, "FILE"], bytes);
    assert.equal(repaired.status, 0, repaired.stderr);
    assert.equal(ours.text, repaired.stdout.toString(), `text at ${least}`);
    const explained = cli(["repair", "--explain", ...options, "FILE"], bytes);
    assert.equal(explained.status, 0, explained.stderr);
    const lines = ours.changes.map((c) => {
      const lineStart = text.lastIndexOf("\n", c.start - 1) + 1;
      const line = text.slice(0, c.start).split("\n").length;
      const column = Array.from(text.slice(lineStart, c.start)).length + 1;  // code points
      return [`${file}:${line}:${column}`, visible(c.before), visible(c.after), c.chain, c.sure ? "sure" : "uncertain",
              `${Math.floor(c.confidence * 100)}%`].join("\t");
    });
    assert.deepEqual(lines, explained.stdout.toString().split("\n").filter(Boolean), `changes at ${least}`);
  }
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// An archive of [raw name, data, flags, method] entries as a writer on
// Japanese Windows makes it: a name in CP932 without the UTF-8 flag.
function zip(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, data, flags, method] of entries) {
    const stored = method === 8 ? deflateRawSync(data) : data;
    const fields = Buffer.alloc(26);
    fields.writeUInt16LE(20, 0);
    fields.writeUInt16LE(flags, 2);
    fields.writeUInt16LE(method, 4);
    fields.writeUInt16LE(0x21, 8);  // 1980-01-01
    fields.writeUInt32LE(crc32(data), 10);
    fields.writeUInt32LE(stored.length, 14);
    fields.writeUInt32LE(data.length, 18);
    fields.writeUInt16LE(name.length, 22);
    const tail = Buffer.alloc(14);  // comment length, disk, attributes, then the local header's offset
    tail.writeUInt32LE(offset, 10);
    central.push(Buffer.from("PK\x01\x02\x14\x00", "latin1"), fields, tail, name);
    const local = Buffer.concat([Buffer.from("PK\x03\x04", "latin1"), fields, name, stored]);
    parts.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.write("PK\x05\x06", 0, "latin1");
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...parts, directory, end]));
}

// What Python's zipfile lists and reads in an archive: its names, each
// entry's data, and the first entry whose CRC fails (null for none).
function zipfileReads(archive) {
  const file = join(scratch, "archive.zip");
  writeFileSync(file, archive);
  const script = "import json, sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n" +
    "print(json.dumps([z.namelist(), [z.read(n).hex() for n in z.namelist()], z.testzip()]))";
  return JSON.parse(execFileSync("python3", ["-c", script, file]).toString());
}

test("repairZip: CP932 names become UTF-8 that every reader reads, the data as it was", () => {
  const sjis = (s) => Buffer.from(q.encode(s, "cp932"));
  const entries = [
    [sjis("報告書/"), Buffer.alloc(0), 0, 0],
    [sjis("報告書/売上表.csv"), Buffer.from(q.encode("月,売上\n1,100\n".repeat(50), "cp932")), 0, 8],
    [Buffer.from("readme.txt"), Buffer.from("ASCII names stay as they are\n"), 0, 0],
    [Buffer.from("既に正しい名前.txt"), Buffer.from("flagged UTF-8\n"), 0x800, 0],
  ];
  const original = zip(entries);
  assert.equal(q.looksLikeZip(original), true);
  const { archive, changes } = q.repairZip(original);
  assert.deepEqual(changes, [
    { before: new Uint8Array(sjis("報告書/")), after: "報告書/", how: "CP932" },
    { before: new Uint8Array(sjis("報告書/売上表.csv")), after: "報告書/売上表.csv", how: "CP932" },
  ]);
  assert.deepEqual(zipfileReads(archive), [["報告書/", "報告書/売上表.csv", "readme.txt", "既に正しい名前.txt"],
                                           entries.map(([, data]) => data.toString("hex")), null]);
  // Nothing left to rename the second time: the same bytes back.
  const again = q.repairZip(archive);
  assert.deepEqual([again.changes, Buffer.from(again.archive).equals(Buffer.from(archive))], [[], true]);
});

test("repairZip: a damaged archive throws an Error saying what is wrong", () => {
  const whole = zip([[Buffer.from(q.encode("売上.csv", "cp932")), Buffer.from("1,2\n"), 0, 0]]);
  const mismatched = whole.slice();
  mismatched[30] ^= 1;  // the local header's name
  const cases = [[new Uint8Array([1, 2, 3]), /^not a ZIP archive/], [whole.subarray(0, whole.length - 10), /^not a ZIP archive/],
                 [mismatched, /^entry 1: local header name does not match the central directory/]];
  for (const [bytes, message] of cases) {
    assert.throws(() => q.repairZip(bytes), (e) => e.constructor === Error && message.test(e.message), String(message));
  }
  assert.equal(q.looksLikeZip(new Uint8Array([1, 2, 3])), false);
  assert.throws(() => q.repairZip("PK"), TypeError);
});
