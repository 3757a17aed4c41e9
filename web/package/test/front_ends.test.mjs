// The table of cases every front end reads (tests/fixtures/front_ends.json),
// through the npm package: the command line, the language server, the
// Python package and the page read the same table.
//   QUORNEL_PACKAGE=<package dir> node --test web/package/test/
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = resolve(here, "../../..");
const packageDir = resolve(process.env.QUORNEL_PACKAGE ?? join(source, "build/web/web/package"));
const { load } = await import(join(packageDir, "quornel.mjs"));
const q = await load();
const cases = JSON.parse(readFileSync(join(source, "tests/fixtures/front_ends.json"), "utf8"));

const bytes = (hex) => Uint8Array.from(hex.match(/../g) ?? [], (b) => parseInt(b, 16));
const hex = (data) => Buffer.from(data).toString("hex");

test("decode", () => {
  for (const c of cases.decode) assert.equal(q.decode(bytes(c.bytes), c.encoding), c.text, `${c.encoding} ${c.bytes}`);
});

test("encode", () => {
  for (const c of cases.encode) {
    assert.equal(hex(q.encode(c.text, c.encoding, { errors: c.errors })), c.bytes, `${c.encoding} ${c.errors} ${c.text}`);
  }
});

test("apply", () => {
  for (const c of cases.apply) assert.equal(q.apply(c.filter, c.text), c.result, c.filter);
});

test("check", () => {
  for (const c of cases.check) {
    const found = q.check(c.text, { rules: c.rules, language: "en" });
    assert.deepEqual(
      found.map((f) => ({ line: f.line, column: f.column, end_column: f.endColumn, rule: f.rule, text: f.text,
                          replacement: f.replacement, message: f.message })),
      c.findings.map(({ message_ja, ...f }) => f), c.rules.join(","));
    const japanese = q.check(c.text, { rules: c.rules, language: "ja" });
    assert.deepEqual(japanese.map((f) => f.message), c.findings.map((f) => f.message_ja));
  }
});

test("guess", () => {
  for (const c of cases.guess) assert.equal(q.guess(bytes(c.bytes)).commandLine, c.command_line, c.bytes);
});
