import * as assert from 'node:assert/strict';
import * as fs from 'node:fs';
import * as os from 'node:os';
import * as path from 'node:path';
import { test } from 'node:test';

import { findQuornel, installAdvice, NotFoundError, onPath } from '../../src/executable';

// Each case: the files that can be run, the inputs, and what is found
// (a command and its source, undefined, or the start of the error).
const cases: {
  name: string;
  files: string[];
  setting?: string;
  platform?: NodeJS.Platform;
  env?: NodeJS.ProcessEnv;
  workspaceDir?: string;
  broken?: string[];  // run, but do not start
  found?: [string, string] | undefined;
  error?: RegExp;
}[] = [
  { name: 'the setting comes first', files: ['/opt/q/quornel', '/ext/bin/quornel', '/usr/bin/quornel'],
    setting: '/opt/q/quornel', found: ['/opt/q/quornel', 'setting'] },
  { name: 'blank setting is no setting', files: ['/ext/bin/quornel'], setting: '  ',
    found: ['/ext/bin/quornel', 'bundled'] },
  { name: 'a setting that names nothing is an error, not a fallback', files: ['/ext/bin/quornel'],
    setting: '/opt/missing/quornel', error: /not a program that can be run/ },
  { name: 'a bare name in the setting is looked up on the PATH', files: ['/usr/local/bin/quornel-dev'],
    setting: 'quornel-dev', found: ['/usr/local/bin/quornel-dev', 'setting'] },
  { name: 'a bare name not on the PATH is an error', files: [], setting: 'quornel-dev', error: /not on the PATH/ },
  { name: 'a relative setting is read from the workspace', files: ['/home/u/proj/tools/quornel'],
    setting: './tools/quornel', workspaceDir: '/home/u/proj', found: ['/home/u/proj/tools/quornel', 'setting'] },
  { name: '~ is the home folder', files: ['/home/u/.local/bin/quornel'], setting: '~/.local/bin/quornel',
    found: ['/home/u/.local/bin/quornel', 'setting'] },
  { name: 'the bundled program before the PATH', files: ['/ext/bin/quornel', '/usr/bin/quornel'],
    found: ['/ext/bin/quornel', 'bundled'] },
  { name: 'a bundled program that does not start gives way to the PATH', files: ['/ext/bin/quornel', '/usr/bin/quornel'],
    broken: ['/ext/bin/quornel'], found: ['/usr/bin/quornel', 'path'] },
  { name: 'the PATH in its order', files: ['/usr/bin/quornel', '/usr/local/bin/quornel'],
    found: ['/usr/local/bin/quornel', 'path'] },
  { name: 'empty PATH entries are skipped', files: ['/usr/bin/quornel'], env: { PATH: '::/usr/bin:' },
    found: ['/usr/bin/quornel', 'path'] },
  { name: 'nothing anywhere', files: ['/usr/bin/other'], found: undefined },
  { name: 'Windows: the bundled quornel.exe', files: ['C:\\ext\\bin\\quornel.exe'], platform: 'win32',
    env: { Path: 'C:\\Windows' }, found: ['C:\\ext\\bin\\quornel.exe', 'bundled'] },
  { name: 'Windows: Path spelled its way, PATHEXT tried', files: ['C:\\Tools\\quornel.exe'], platform: 'win32',
    env: { Path: 'C:\\Windows;C:\\Tools', PATHEXT: '.COM;.EXE' }, found: ['C:\\Tools\\quornel.exe', 'path'] },
  { name: 'Windows: the Linux program in bin is not taken', files: ['C:\\ext\\bin\\quornel'], platform: 'win32',
    env: { Path: '' }, found: undefined },
];

test('findQuornel: the order of the places looked in', async (t) => {
  for (const c of cases) {
    await t.test(c.name, () => {
      const files = new Set(c.files);
      const platform = c.platform ?? 'linux';
      const input = {
        setting: c.setting,
        extensionDir: platform === 'win32' ? 'C:\\ext' : '/ext',
        platform,
        env: c.env ?? { PATH: '/usr/local/bin:/usr/bin', HOME: '/home/u' },
        workspaceDir: c.workspaceDir,
        isExecutable: (f: string) => files.has(f),
        starts: (f: string) => !c.broken?.includes(f),
      };
      if (c.error) {
        assert.throws(() => findQuornel(input), (e: unknown) => e instanceof NotFoundError && c.error!.test(e.message));
        return;
      }
      const found = findQuornel(input);
      assert.deepEqual(found && [found.command, found.source], c.found);
    });
  }
});

test('onPath skips what cannot be run, on a real file system', (t) => {
  if (process.platform === 'win32') return t.skip('POSIX permissions');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quornel-path-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const sub of ['a', 'b', 'c']) fs.mkdirSync(path.join(dir, sub));
  fs.writeFileSync(path.join(dir, 'a', 'quornel'), '', { mode: 0o644 });  // not executable
  fs.mkdirSync(path.join(dir, 'b', 'quornel'));                             // a folder
  fs.writeFileSync(path.join(dir, 'c', 'quornel'), '#!/bin/sh\n', { mode: 0o755 });
  const env = { PATH: ['a', 'b', 'c'].map((s) => path.join(dir, s)).join(':') };
  assert.equal(onPath('quornel', 'linux', env), path.join(dir, 'c', 'quornel'));
});

test('the install advice names every way to get quornel', () => {
  const linux = installAdvice('linux');
  for (const way of ['apt-get install', 'pip install', 'quornel.path']) assert.match(linux, new RegExp(way));
  const windows = installAdvice('win32');
  assert.doesNotMatch(windows, /apt-get/);
  assert.match(windows, /pip install.*quornel\.path/);
});

test('findQuornel passes over a bundled program that does not start, on a real file system', (t) => {
  if (process.platform === 'win32') return t.skip('shell scripts');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quornel-bundled-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.mkdirSync(path.join(dir, 'ext', 'bin'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'path'));
  const bundled = path.join(dir, 'ext', 'bin', 'quornel');
  const onThePath = path.join(dir, 'path', 'quornel');
  fs.writeFileSync(onThePath, '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  const find = () => {
    const logged: string[] = [];
    const found = findQuornel({ setting: undefined, extensionDir: path.join(dir, 'ext'), platform: process.platform,
      env: { PATH: path.join(dir, 'path') }, log: (line) => logged.push(line) });
    return { found, logged };
  };
  // As a program whose shared libraries are missing: the loader fails it with 127.
  fs.writeFileSync(bundled, '#!/bin/sh\nexit 127\n', { mode: 0o755 });
  let { found, logged } = find();
  assert.deepEqual(found, { command: onThePath, source: 'path' });
  assert.match(logged.join('\n'), /does not start/);
  fs.writeFileSync(bundled, '#!/bin/sh\n[ "$1" = --version ] && exit 0\nexit 2\n', { mode: 0o755 });
  ({ found, logged } = find());
  assert.deepEqual(found, { command: bundled, source: 'bundled' });
  assert.deepEqual(logged, []);
});
