// The extension in a real VS Code: code-server (installed into the work
// folder from npm on first use) with the .vsix installed, driven by Debian's
// Chromium through playwright-core. It opens a folder whose file holds 〜, 剝
// and 𠮟 with quornel.rules set to jisx0208 and jisx0213-to-0208, and checks:
// the three diagnostics in the Problems panel, with the messages the server
// itself sends (opened by a click on the status bar's count); the quick fix
// on 〜, then "Quornel: Fix all findings in this file", then a save, leave
// the file as `quornel run jisx0208 | quornel run jisx0213-to-0208` writes
// it; a change of quornel.rules changes the diagnostics, and a .quornel.toml
// wins over it; "Quornel: Repair
// mojibake in this file" writes what `quornel repair` does; fix on save
// (editor.codeActionsOnSave) fixes what was typed; without any quornel one
// notification says how to install it, and quornel.path brings the server
// back; under Japanese as the display
// language the messages are the server's Japanese ones. Screenshots go
// to WORK/screenshot.png (and /tmp/evidence/vscode.png; with --server,
// WORK/screenshot-server.png).
//   node e2e.mjs --vsix FILE --quornel EXE --work DIR
// With --server, EXE is another build of quornel (Windows' quornel.exe
// under Wine, through a script) that quornel.path names from the start: the
// same steps run against its language server, less those of finding the
// program and of Japanese (that build speaks English only).
//   node e2e.mjs --vsix FILE --quornel SCRIPT --server --work DIR
// Exit status 0 when all passed, 1 with "e2e: FAIL: <step>: <why>", 77 when
// code-server cannot be had here (the reason is printed).
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import * as fs from 'node:fs';
import * as net from 'node:net';
import * as path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { chromium } from 'playwright-core';

import { probe } from './lsp_probe.mjs';

const codeServerVersion = '4.100.3';
const here = path.dirname(fileURLToPath(import.meta.url));
const { values: args } = parseArgs({ options: {
  vsix: { type: 'string' }, quornel: { type: 'string' }, work: { type: 'string' }, server: { type: 'boolean' },
  chromium: { type: 'string', default: '/usr/bin/chromium' },
} });
if (!args.vsix || !args.quornel || !args.work) {
  console.error('usage: node e2e.mjs --vsix FILE --quornel EXE --work DIR');
  process.exit(2);
}
const quornel = path.resolve(args.quornel);
const work = path.resolve(args.work);
const vsix = path.resolve(args.vsix);
const e2e = path.join(work, args.server ? 'e2e-server' : 'e2e');
const suffix = args.server ? '-server' : '';  // of the screenshots
const started = Date.now();
const say = (text) => console.log(`e2e: [${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);

let step = 'setting up';
class Skip extends Error {}

// code-server from npm into WORK/code-server. Its native modules build
// against Debian's node headers (/usr/include/node); as root npm runs its
// install script only with unsafe-perm; node-pty's runs node-gyp through npx,
// which must be allowed to fetch it (npm_config_yes); the ripgrep package
// would download its program from GitHub, so its download cache is filled
// with Debian's rg (the same ripgrep 13.0.0).
function installCodeServer() {
  const dir = path.join(work, 'code-server');
  const entry = path.join(dir, 'node_modules', 'code-server', 'out', 'node', 'entry.js');
  const marker = path.join(dir, `installed-${codeServerVersion}`);
  if (fs.existsSync(marker) && fs.existsSync(entry)) return entry;
  step = `installing code-server ${codeServerVersion}`;
  say(`${step} into ${dir} (a few minutes the first time)`);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'package.json'), '{"private": true}\n');
  const tmp = path.join(dir, 'tmp');
  const rg = spawnSync('sh', ['-c', 'command -v rg'], { encoding: 'utf8' }).stdout.trim();
  if (!rg) throw new Skip('ripgrep (rg) is not installed: code-server\'s @vscode/ripgrep would download it from GitHub');
  const cache = path.join(tmp, 'vscode-ripgrep-cache-1.15.11');
  fs.mkdirSync(path.join(cache, 'rg-stage'), { recursive: true });
  fs.copyFileSync(rg, path.join(cache, 'rg-stage', 'rg'));
  execFileSync('tar', ['-C', path.join(cache, 'rg-stage'), '-czf',
    path.join(cache, 'ripgrep-v13.0.0-10-x86_64-unknown-linux-musl.tar.gz'), 'rg']);
  const log = path.join(dir, 'install.log');
  const result = spawnSync('npm', ['install', `code-server@${codeServerVersion}`, '--no-audit', '--no-fund',
    '--foreground-scripts'], {
    cwd: dir, stdio: ['ignore', fs.openSync(log, 'w'), fs.openSync(log, 'a')],
    env: { ...process.env, TMPDIR: tmp, npm_config_nodedir: '/usr', npm_config_unsafe_perm: 'true', npm_config_yes: 'true' },
  });
  if (result.status !== 0 || !fs.existsSync(entry)) {
    const errors = fs.readFileSync(log, 'utf8').split('\n').filter((l) => /error|ERR!/i.test(l)).slice(0, 12);
    throw new Skip(`npm install code-server@${codeServerVersion} failed (${log}):\n  ${errors.join('\n  ')}`);
  }
  fs.writeFileSync(marker, '');
  return entry;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function poll(what, timeoutMs, condition) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await condition();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 250));
  }
  throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
}

function writeSettings(folder, settings) {
  fs.mkdirSync(path.join(folder, '.vscode'), { recursive: true });
  const all = args.server ? { 'quornel.path': quornel, ...settings } : settings;
  fs.writeFileSync(path.join(folder, '.vscode', 'settings.json'), JSON.stringify(all, null, 2));
}

let codeServer;
let context;
let page;
let serverLog = '';

async function main() {
  const entry = installCodeServer();

  step = 'preparing the folder';
  fs.rmSync(e2e, { recursive: true, force: true });
  const folder = path.join(e2e, 'project');
  const userData = path.join(e2e, 'user-data');
  const extensions = path.join(e2e, 'extensions');
  fs.mkdirSync(folder, { recursive: true });
  fs.mkdirSync(path.join(userData, 'User'), { recursive: true });
  // 〜 on the first line; 𠮟 (a surrogate pair in UTF-16) before 剝 on the second.
  const original = '午後3時〜5時に集合。\n𠮟られて剝がれた。\n';
  const sample = path.join(folder, 'sample.txt');
  fs.writeFileSync(sample, original);
  // UTF-8 read as CP932 (縺薙ｓ縺ｫ縺｡縺ｯ: こんにちは), and a 〜 the repair leaves alone.
  const garbled = path.join(folder, 'mojibake.txt');
  fs.writeFileSync(garbled, '縺薙ｓ縺ｫ縺｡縺ｯ、〜世界。\n');
  const rules = ['jisx0208', 'jisx0213-to-0208'];
  writeSettings(folder, { 'quornel.rules': rules });
  fs.writeFileSync(path.join(userData, 'User', 'settings.json'), JSON.stringify({
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'workbench.enableExperiments': false,
    'telemetry.telemetryLevel': 'off',
    'update.mode': 'none',
    'extensions.autoCheckUpdates': false,
    'extensions.autoUpdate': false,
    'security.workspace.trust.enabled': false,
    'files.autoSave': 'off',
    'git.enabled': false,
    'editor.fontFamily': "'IPAGothic', monospace",
    'window.title': 'quornel e2e',
  }, null, 2));

  const expected = execFileSync('sh', ['-c', '"$0" run jisx0208 "$1" | "$0" run jisx0213-to-0208', quornel, sample]);
  if (expected.equals(Buffer.from(original))) throw new Error('the filters change nothing: the fixture is wrong');
  const repaired = execFileSync(quornel, ['repair', garbled]);
  const uri = pathToFileURL(sample).href;
  const first = await probe(quornel, { uri, text: original, settings: { rules } });
  const firstMessages = first.diagnostics.map((d) => d.message);
  if (firstMessages.length !== 3) throw new Error(`the server finds ${firstMessages.length} places, not 3: ${firstMessages}`);

  step = 'installing the extension';
  const codeServerArgs = [entry, '--config', path.join(e2e, 'config.yaml'), '--user-data-dir', userData,
    '--extensions-dir', extensions];
  const install = spawnSync(process.execPath, [...codeServerArgs, '--install-extension', vsix], { encoding: 'utf8' });
  if (install.status !== 0 || !/successfully installed/i.test(install.stdout)) {
    throw new Error(`code-server --install-extension ended with ${install.status}:\n${install.stdout}${install.stderr}`);
  }
  say(install.stdout.trim().split('\n').at(-1));

  // code-server (with `extra` arguments) and Chromium on the folder; an
  // earlier pair is closed first.
  const launch = async (extra = []) => {
    step = 'starting code-server';
    await context?.close();
    if (codeServer) {
      const ended = new Promise((r) => codeServer.once('exit', r));
      codeServer.kill('SIGTERM');
      await ended;
    }
    serverLog = '';
    const port = await freePort();
    // No quornel on the PATH: the extension must run the one it carries.
    const pathWithoutQuornel = (process.env.PATH ?? '').split(':')
      .filter((d) => d && !fs.existsSync(path.join(d, 'quornel'))).join(':');
    fs.mkdirSync(path.join(e2e, 'tmp'), { recursive: true });
    codeServer = spawn(process.execPath, [...codeServerArgs, '--bind-addr', `127.0.0.1:${port}`, '--auth', 'none',
      '--disable-telemetry', '--disable-update-check', '--disable-workspace-trust',
      '--disable-getting-started-override', '--ignore-last-opened', ...extra, folder], {
      env: { ...process.env, PATH: pathWithoutQuornel, TMPDIR: path.join(e2e, 'tmp') },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    codeServer.stdout.on('data', (d) => { serverLog += d; });
    codeServer.stderr.on('data', (d) => { serverLog += d; });
    await poll('code-server to listen', 60000, () => {
      if (codeServer.exitCode !== null) throw new Error(`code-server ended with ${codeServer.exitCode}`);
      return /HTTP server listening/.test(serverLog);
    });
    say(`code-server ${codeServerVersion} on 127.0.0.1:${port} ${extra.join(' ')}`);

    step = 'starting Chromium';
    context = await chromium.launchPersistentContext(path.join(e2e, 'chromium'), {
      executablePath: args.chromium,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      viewport: { width: 1400, height: 900 },
      locale: 'en-US',
    });
    page = context.pages()[0] ?? await context.newPage();
    await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(folder)}`);
    await page.locator('.monaco-workbench').waitFor({ timeout: 60000 });
  };
  await launch();

  const palette = async (command) => {
    await page.keyboard.press('F1');
    const input = page.locator('.quick-input-widget input');
    await input.waitFor();
    await input.fill(`>${command}`);
    await page.locator('.quick-input-list .monaco-list-row.focused', { hasText: command }).first().waitFor();
    await page.keyboard.press('Enter');
  };
  const openFile = async (name) => {
    await page.keyboard.press('Control+p');  // Go to File
    const input = page.locator('.quick-input-widget input');
    await input.waitFor();
    await input.fill(name);
    await page.locator('.quick-input-list .monaco-list-row.focused', { hasText: name }).first().waitFor();
    await page.keyboard.press('Enter');
    await page.locator('.tab.active', { hasText: name }).waitFor();
    await page.locator('.monaco-editor .view-lines').first().click();
  };
  const status = () => page.locator('.statusbar-item', { hasText: 'Quornel' });
  const statusText = async () => ((await status().first().textContent({ timeout: 1000 }).catch(() => '')) ?? '').trim();
  // The Problems panel's rows of findings (the rows of files hold no U+).
  const problems = async () => (await page.locator('.markers-panel .monaco-list-row').allInnerTexts().catch(() => []))
    .map((row) => row.replace(/\s+/g, ' ').trim()).filter((row) => /U\+[0-9A-F]{4}/.test(row));
  // Waits for the panel to show these messages and no others.
  const problemsShow = async (messages, what) => {
    await poll(what, 30000, async () => {
      const rows = await problems();
      return rows.length === messages.length && messages.every((m) => rows.some((row) => row.includes(m)));
    }).catch(async (e) => {
      throw new Error(`${e.message}\nthe Problems panel shows:\n  ${(await problems()).join('\n  ')}`);
    });
  };

  step = 'waiting for the three diagnostics';
  await openFile('sample.txt');
  await poll('the status bar to count 3 findings', 60000, async () => (await statusText()).endsWith('Quornel: 3'));
  say(`status bar: "${await statusText()}"`);
  await status().first().click();  // opens the Problems panel
  await page.locator('.markers-panel').waitFor({ timeout: 10000 });
  await problemsShow(firstMessages, 'the server\'s three messages in the Problems panel');
  say(`Problems panel: ${firstMessages.join(' | ')}`);
  await page.waitForTimeout(500);  // the squiggles
  const shot = path.join(work, `screenshot${suffix}.png`);
  await page.screenshot({ path: shot });
  fs.mkdirSync('/tmp/evidence', { recursive: true });
  fs.copyFileSync(shot, args.server ? '/tmp/evidence/vscode-server.png' : '/tmp/evidence/vscode.png');
  say(`screenshot: ${shot}`);

  step = 'the quick fix on 〜';
  await page.locator('.monaco-editor .view-lines').first().click();
  await page.keyboard.press('Control+g');
  await page.locator('.quick-input-widget input').fill(':1:5');  // 〜 is the fifth character
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+.');
  const fixTitle = first.actions.find((a) => a.kind === 'quickfix' && /U\+301C/.test(a.title)).title;
  const item = page.locator('.action-widget .monaco-list-row', { hasText: fixTitle });
  await item.first().waitFor({ timeout: 15000 }).catch(async (e) => {
    const offered = await page.locator('.action-widget .monaco-list-row').allInnerTexts();
    throw new Error(`${e.message.split('\n')[0]}: the quick fix menu offers ${JSON.stringify(offered)}`);
  });
  // The menu takes the keyboard (a click is caught by its pointer block):
  // down to the fix, then Enter.
  const focused = page.locator('.action-widget .monaco-list-row.focused', { hasText: fixTitle });
  for (let i = 0; i < 8 && !(await focused.count()); ++i) await page.keyboard.press('ArrowDown');
  if (!(await focused.count())) throw new Error(`the quick fix menu never focused "${fixTitle}"`);
  await page.keyboard.press('Enter');
  await poll('2 findings after the quick fix', 20000, async () => (await statusText()).endsWith('Quornel: 2'));
  say(`quick fix "${fixTitle}" applied; status bar: "${await statusText()}"`);

  step = 'Quornel: Fix all findings in this file';
  await palette('Quornel: Fix all findings in this file');
  await poll('no findings after fixing all', 20000, async () => (await statusText()) === 'Quornel');
  await page.keyboard.press('Control+s');
  const saved = await poll('the file to be saved', 20000, () => {
    const now = fs.readFileSync(sample);
    return now.equals(Buffer.from(original)) ? false : now;
  });
  if (!saved.equals(expected)) {
    throw new Error(`the saved file is not what quornel run writes:\n  saved:    ${JSON.stringify(saved.toString())}\n` +
      `  expected: ${JSON.stringify(expected.toString())}`);
  }
  say(`saved file = quornel run jisx0208 | quornel run jisx0213-to-0208 (${saved.length} bytes)`);

  step = 'changing quornel.rules';
  const newRules = ['jisx0208-reverse'];
  const second = await probe(quornel, { uri, text: saved.toString(), settings: { rules: newRules } });
  const secondMessages = second.diagnostics.map((d) => d.message);
  if (secondMessages.length === 0) throw new Error(`the server finds nothing with ${newRules} in the fixed text`);
  writeSettings(folder, { 'quornel.rules': newRules });
  await poll(`${secondMessages.length} findings under ${newRules}`, 30000,
    async () => (await statusText()).endsWith(`Quornel: ${secondMessages.length}`));
  await problemsShow(secondMessages, `the messages of rules ${newRules}`);
  say(`rules ${JSON.stringify(newRules)}: ${secondMessages.join(' | ')}`);
  await page.screenshot({ path: path.join(work, `screenshot-rules-changed${suffix}.png`) });

  step = '.quornel.toml wins over the settings';
  const tomlRules = ['nfd'];
  const third = await probe(quornel, { uri, text: saved.toString(), settings: { rules: tomlRules } });
  const thirdMessages = third.diagnostics.map((d) => d.message);
  if (thirdMessages.length === 0) throw new Error(`the server finds nothing with ${tomlRules} in the fixed text`);
  const toml = path.join(folder, '.quornel.toml');
  fs.writeFileSync(toml, `rules = ${JSON.stringify(tomlRules)}\n`);
  await problemsShow(thirdMessages, `the messages of .quornel.toml's rules ${tomlRules}`);
  fs.rmSync(toml);
  await problemsShow(secondMessages, 'the settings\' rules again once .quornel.toml is gone');
  say(`.quornel.toml with rules ${JSON.stringify(tomlRules)}: ${thirdMessages.join(' | ')}; without it the settings' again`);

  step = 'Quornel: Repair mojibake in this file';
  writeSettings(folder, { 'quornel.rules': ['mojibake', 'jisx0208'] });
  await openFile('mojibake.txt');
  // The mojibake and the 〜.
  await poll('2 findings in mojibake.txt', 30000, async () => (await statusText()).endsWith('Quornel: 2'));
  await palette('Quornel: Repair mojibake in this file');
  await poll('the 〜 alone after the repair', 20000, async () => (await statusText()).endsWith('Quornel: 1'));
  await page.keyboard.press('Control+s');
  const repairedSaved = await poll('mojibake.txt to be saved', 20000, () => {
    const now = fs.readFileSync(garbled);
    return now.equals(repaired) ? now : false;
  }).catch((e) => {
    throw new Error(`${e.message}: it holds ${JSON.stringify(fs.readFileSync(garbled, 'utf8'))}, ` +
      `quornel repair writes ${JSON.stringify(repaired.toString())}`);
  });
  say(`saved mojibake.txt = quornel repair (${JSON.stringify(repairedSaved.toString())})`);

  step = 'fix on save';
  writeSettings(folder, { 'quornel.rules': ['mojibake', 'jisx0208'],
    'editor.codeActionsOnSave': { 'source.fixAll.quornel': 'explicit' } });
  await openFile('sample.txt');
  await poll('no findings in the fixed sample.txt', 20000, async () => (await statusText()) === 'Quornel');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('〜');
  await poll('the typed 〜 found', 20000, async () => (await statusText()).endsWith('Quornel: 1'));
  await page.keyboard.press('Control+s');
  const onSave = Buffer.concat([Buffer.from('～'), expected]);
  await poll('the save to write ～ for the typed 〜', 20000, () => fs.readFileSync(sample).equals(onSave))
    .catch((e) => { throw new Error(`${e.message}: the file holds ${JSON.stringify(fs.readFileSync(sample, 'utf8'))}`); });
  say('fix on save: the typed 〜 was saved as ～');

  step = 'the extension\'s log';
  const ran = args.server ? `${quornel} lsp --stdio (setting)` : 'lsp --stdio (bundled)';
  const logs = execFileSync('grep', ['-rlF', ran, path.join(userData, 'logs')], { encoding: 'utf8' }).trim();
  if (!logs) throw new Error(`the Quornel output does not say "${ran}"`);
  say(`the Quornel output: ${fs.readFileSync(logs.split('\n')[0], 'utf8').split('\n')[0]}`);
  if (args.server) return;

  step = 'no quornel anywhere';
  // The program gone from the extension (and none on the PATH): a restart
  // finds none, says how to install it, and the rest keeps quiet.
  const [installed] = fs.readdirSync(extensions).filter((d) => d.startsWith('quornel.quornel-'));
  const bundled = path.join(extensions, installed, 'bin', 'quornel');
  fs.renameSync(bundled, `${bundled}.moved`);
  await palette('Quornel: Restart the language server');
  const toast = page.locator('.notifications-toasts .notification-toast', { hasText: 'quornel program was not found' });
  await toast.first().waitFor({ timeout: 20000 });
  const advice = (await toast.first().innerText()).replace(/\s+/g, ' ');
  for (const way of ['apt-get install', 'pip install', 'quornel.path']) {
    if (!advice.includes(way)) throw new Error(`the notification does not mention ${way}: ${advice}`);
  }
  await poll('the status bar item to go', 10000, async () => (await statusText()) === '');
  await palette('Quornel: Fix all findings in this file');
  await page.locator('.notifications-toasts .notification-toast', { hasText: 'language server is not running' })
    .first().waitFor({ timeout: 10000 });
  say(`without quornel: "${advice.slice(0, 90)}…"; the commands say the server is not running`);

  step = 'quornel.path';
  // The setting names the program: the server starts again with it.
  writeSettings(folder, { 'quornel.rules': ['mojibake', 'jisx0208'], 'quornel.path': quornel });
  await poll('the status bar item back', 20000, async () => (await statusText()).startsWith('Quornel'));
  await poll('the Quornel output to name the program of quornel.path', 10000, () =>
    spawnSync('grep', ['-rlF', `${quornel} lsp --stdio (setting)`, path.join(userData, 'logs')]).status === 0);
  say(`quornel.path ${quornel}: the server runs again`);
  writeSettings(folder, { 'quornel.rules': ['mojibake', 'jisx0208'] });
  fs.renameSync(`${bundled}.moved`, bundled);

  step = 'Japanese display language';
  // VS Code's display language comes from a language pack. One that
  // declares Japanese with no translations of its own (the Marketplace's
  // cannot be had here) makes VS Code say "ja", which the client passes to
  // the server as the locale: the messages must be the server's Japanese.
  const pack = path.join(e2e, 'ja-pack');
  fs.mkdirSync(path.join(pack, 'translations'), { recursive: true });
  fs.writeFileSync(path.join(pack, 'package.json'), JSON.stringify({
    name: 'ja-display-language', publisher: 'quornel-test', version: '0.0.1', engines: { vscode: '^1.82.0' },
    description: 'Japanese as the display language, without translations',
    contributes: { localizations: [{ languageId: 'ja', languageName: 'Japanese', localizedLanguageName: '日本語',
      translations: [{ id: 'vscode', path: './translations/main.i18n.json' }] }] },
  }));
  fs.writeFileSync(path.join(pack, 'translations', 'main.i18n.json'), '{"version": "1.0.0", "contents": {}}');
  fs.writeFileSync(path.join(pack, 'README.md'), 'Japanese, for the test.\n');
  execFileSync(path.join(here, '..', 'node_modules', '.bin', 'vsce'), ['package', '--skip-license',
    '--allow-missing-repository', '--out', path.join(e2e, 'ja-pack.vsix')], { cwd: pack, stdio: 'ignore' });
  const packInstall = spawnSync(process.execPath, [...codeServerArgs, '--install-extension',
    path.join(e2e, 'ja-pack.vsix')], { encoding: 'utf8' });
  if (packInstall.status !== 0) throw new Error(`installing the language pack: ${packInstall.stdout}${packInstall.stderr}`);
  // What VS Code itself writes when a pack is installed from the Marketplace.
  const packDir = fs.readdirSync(extensions).find((d) => d.startsWith('quornel-test.ja-display-language-'));
  fs.writeFileSync(path.join(userData, 'languagepacks.json'), JSON.stringify({ ja: {
    hash: '0123456789abcdef', label: '日本語',
    extensions: [{ extensionIdentifier: { id: 'quornel-test.ja-display-language' }, version: '0.0.1' }],
    translations: { vscode: path.join(extensions, packDir, 'translations', 'main.i18n.json') } } }));
  const japanese = path.join(folder, 'japanese.txt');
  fs.writeFileSync(japanese, '午後3時〜5時\n');
  const inJapanese = await probe(quornel, { uri: pathToFileURL(japanese).href, text: '午後3時〜5時\n',
    settings: { rules: ['mojibake', 'jisx0208'] }, locale: 'ja' });
  const japaneseMessages = inJapanese.diagnostics.map((d) => d.message);
  if (!japaneseMessages.length || japaneseMessages.some((m) => !/[ぁ-んァ-ン]/.test(m))) {
    throw new Error(`the server's messages for locale ja are not Japanese: ${japaneseMessages}`);
  }
  await launch(['--locale', 'ja']);
  await openFile('japanese.txt');
  await poll('1 finding in japanese.txt', 60000, async () => (await statusText()).endsWith('Quornel: 1'));
  await status().first().click();
  await problemsShow(japaneseMessages, 'the Japanese message in the Problems panel');
  await page.screenshot({ path: path.join(work, 'screenshot-ja.png') });
  say(`display language ja: ${japaneseMessages.join(' | ')}`);
}

let status = 0;
try {
  await main();
  say('OK: all steps passed');
} catch (e) {
  if (e instanceof Skip) {
    console.log(`e2e: SKIPPED: ${e.message}`);
    status = 77;
  } else {
    console.log(`e2e: FAIL: ${step}: ${e.stack ?? e}`);
    status = 1;
    if (page) {
      const shot = path.join(work, `e2e-failure${suffix}.png`);
      await page.screenshot({ path: shot }).then(() => console.log(`e2e: the screen at the failure: ${shot}`), () => {});
    }
    if (serverLog) console.log(`--- code-server's output ---\n${serverLog.split('\n').slice(-30).join('\n')}`);
  }
} finally {
  await context?.close().catch(() => {});
  if (codeServer && codeServer.exitCode === null) codeServer.kill('SIGTERM');
}
process.exit(status);
