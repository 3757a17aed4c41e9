// GB18030 (54936) and HZ (52936) in the package against the command line,
// which reads and writes them through ICU where the package has converters
// of its own: decode and encode give what `quornel run` gives, and a strict
// decode stops where the command line does. Run as quornel.test.mjs is:
//   QUORNEL_PACKAGE=<package dir> QUORNEL_EXE=<quornel> node --test web/package/test/
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = resolve(here, "../../..");
const packageDir = resolve(process.env.QUORNEL_PACKAGE ?? join(source, "build/web/web/package"));
const exe = process.env.QUORNEL_EXE ?? join(source, "build/default/host/quornel");
const { load } = await import(join(packageDir, "quornel.mjs"));
const q = await load();

const scratch = mkdtempSync(join(tmpdir(), "quornel-chinese-"));

// `quornel run` over a file of `input`: its exit status, output and messages.
function run(args, input) {
  const file = join(scratch, "input");
  writeFileSync(file, input);
  const r = spawnSync(exe, ["run", "--no-progress", ...args, "nfc", file], { env: { ...process.env, QUORNEL_ACP: "932" } });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString() };
}

// Text with a four-byte form in the BMP (ß, 〜) and beyond it (🍣), the euro
// GB18030 writes as a pair, GB 2312 characters, and HZ's own tilde and line
// join; and bytes that do not decode.
const texts = ["🍣", "€", "ß中", "中文~〜\n", "a~b\r\n中\n"];
const names = [["gb18030", 54936], ["hz", 52936], ["hz-gb-2312", 52936]];

test("encode: gb18030 and hz written as the command line writes them", () => {
  for (const [name] of names) {
    for (const text of texts) {
      const label = `${name} ${JSON.stringify(text)}`;
      for (const errors of ["strict", "replace"]) {
        const native = run(["--input-encoding", "utf-8", "--output-encoding", name, "--errors", errors], Buffer.from(text));
        if (native.status !== 0) {
          assert.equal(errors, "strict", `${label}: ${native.stderr}`);
          assert.throws(() => q.encode(text, name, { errors }), TypeError, label);
          continue;
        }
        assert.deepEqual(Buffer.from(q.encode(text, name, { errors })), native.stdout, `${label} (${errors})`);
      }
    }
  }
});

test("decode: gb18030 and hz read as the command line reads them", () => {
  const bytes = [
    ...texts.map((t) => run(["--input-encoding", "utf-8", "--output-encoding", "gb18030"], Buffer.from(t)).stdout),
    Buffer.from("a~~b~{VPND~}c~\nd~{!+~}\n"),  // HZ: a tilde, a GB 2312 stretch, a line join
    Buffer.from([0x81, 0x30, 0x89, 0x38, 0xd6, 0xd0, 0x0a]),  // GB18030: ß中
  ];
  for (const [name, codePage] of names) {
    for (const b of bytes) {
      const native = run(["--input-encoding", name, "--output-encoding", "utf-8"], b);
      const label = `${name} ${b.toString("hex")}`;
      if (native.status !== 0) {
        assert.throws(() => q.decode(b, name), TypeError, `${label}: ${native.stderr}`);
        continue;
      }
      assert.equal(q.decode(b, name), native.stdout.toString(), label);
      assert.equal(q.decode(b, codePage), native.stdout.toString(), `${label} by number`);
    }
  }
});

test("decode: a strict decode stops at the byte the command line names", () => {
  const cases = [
    ["gb18030", [0x61, 0x81, 0x30, 0x20, 0x62]],        // a four-byte sequence broken in its third byte
    ["gb18030", [0x61, 0x85, 0x30, 0x81, 0x30]],        // well formed, standing for nothing
    ["gb18030", [0x61, 0x62, 0x81]],                    // cut short by the end
    ["hz", [...Buffer.from("a~{VP~x~}b")]],             // a bad escape
    ["hz", [...Buffer.from("ab~{VP\x30")]],             // a pair cut short by the end
  ];
  for (const [name, values] of cases) {
    const b = Buffer.from(values);
    const native = run(["--input-encoding", name, "--output-encoding", "utf-8"], b);
    assert.notEqual(native.status, 0, `${name} ${b.toString("hex")}`);
    const offset = Number(/offset (\d+)/.exec(native.stderr)?.[1]);
    assert.throws(() => q.decode(b, name), (e) => e instanceof TypeError && e.start === offset,
                  `${name} ${b.toString("hex")}: ${native.stderr}`);
  }
});
