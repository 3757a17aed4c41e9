// Which quornel program the extension runs, in this order: the one the
// `quornel.path` setting names; the one packaged in the extension for this
// platform (bin/quornel with its plug-in beside it); `quornel` on PATH, where
// the Debian package and the Python wheel put it. Kept free of the vscode
// module so that it runs under plain node in the tests.
import { spawnSync } from 'node:child_process';
import * as fs from 'node:fs';
import * as path from 'node:path';

export type Source = 'setting' | 'bundled' | 'path';

export interface Found {
  command: string;
  source: Source;
}

export interface LookupInput {
  /** The `quornel.path` setting, as written. */
  setting: string | undefined;
  /** The extension's folder. */
  extensionDir: string;
  platform: NodeJS.Platform;
  /** The PATH (and on Windows PATHEXT) of the extension host. */
  env: NodeJS.ProcessEnv;
  /** The workspace folder a relative setting is read from. */
  workspaceDir?: string;
  /** Whether a file can be run; injectable for the tests. */
  isExecutable?: (file: string) => boolean;
  /**
   * Whether the bundled program starts (`quornel --version`): on a system
   * without the shared libraries it was built against (ICU) it does not,
   * and the PATH's is taken instead. Injectable for the tests.
   */
  starts?: (file: string) => boolean;
  /** Told why a program was passed over. */
  log?: (line: string) => void;
}

export function programName(platform: NodeJS.Platform): string {
  return platform === 'win32' ? 'quornel.exe' : 'quornel';
}

function defaultIsExecutable(file: string): boolean {
  try {
    if (!fs.statSync(file).isFile()) return false;
    if (process.platform !== 'win32') fs.accessSync(file, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

function defaultStarts(file: string): boolean {
  const result = spawnSync(file, ['--version'], { timeout: 10000, stdio: 'ignore', windowsHide: true });
  return result.status === 0;
}

function expandHome(file: string, env: NodeJS.ProcessEnv): string {
  const home = env.HOME ?? env.USERPROFILE;
  if (home && (file === '~' || file.startsWith('~/') || file.startsWith('~\\'))) {
    return path.join(home, file.slice(1));
  }
  return file;
}

/** `name` as found on the PATH, or undefined. */
export function onPath(name: string, platform: NodeJS.Platform, env: NodeJS.ProcessEnv,
                       isExecutable: (file: string) => boolean = defaultIsExecutable): string | undefined {
  const p = platform === 'win32' ? path.win32 : path.posix;
  // Windows spells it Path, and its file names are case-blind.
  const pathKey = Object.keys(env).find((k) => (platform === 'win32' ? k.toUpperCase() === 'PATH' : k === 'PATH'));
  const dirs = (pathKey ? env[pathKey] ?? '' : '').split(p.delimiter).filter((d) => d !== '');
  let names = [name];
  if (platform === 'win32' && p.extname(name) === '') {
    names = (env.PATHEXT ?? '.EXE;.CMD;.BAT;.COM').split(';').filter((e) => e).map((e) => name + e.toLowerCase());
  }
  for (const dir of dirs) {
    for (const n of names) {
      const candidate = p.join(dir, n);
      if (isExecutable(candidate)) return candidate;
    }
  }
  return undefined;
}

/**
 * The program to run. A `quornel.path` that names nothing runnable is an
 * error of its own (thrown as NotFoundError with the reason): falling back
 * to another program would hide the mistake.
 */
export function findQuornel(input: LookupInput): Found | undefined {
  const isExecutable = input.isExecutable ?? defaultIsExecutable;
  const p = input.platform === 'win32' ? path.win32 : path.posix;
  const setting = input.setting?.trim();
  if (setting) {
    let file = expandHome(setting, input.env);
    if (!p.isAbsolute(file)) {
      if (file.includes('/') || file.includes('\\')) {
        file = p.resolve(input.workspaceDir ?? input.extensionDir, file);
      } else {
        // A bare name, such as "quornel": looked up on the PATH.
        const found = onPath(file, input.platform, input.env, isExecutable);
        if (found) return { command: found, source: 'setting' };
        throw new NotFoundError(`quornel.path names "${setting}", which is not on the PATH`);
      }
    }
    if (isExecutable(file)) return { command: file, source: 'setting' };
    throw new NotFoundError(`quornel.path names "${setting}", which is not a program that can be run`);
  }
  const bundled = p.join(input.extensionDir, 'bin', programName(input.platform));
  if (isExecutable(bundled)) {
    if ((input.starts ?? defaultStarts)(bundled)) return { command: bundled, source: 'bundled' };
    input.log?.(`${bundled} does not start here (quornel --version fails; a shared library missing?): ` +
      'looking on the PATH');
  }
  const found = onPath('quornel', input.platform, input.env, isExecutable);
  if (found) return { command: found, source: 'path' };
  return undefined;
}

export class NotFoundError extends Error {}

/** What the notification says when there is no quornel to run. */
export function installAdvice(platform: NodeJS.Platform): string {
  const ways = platform === 'linux'
    ? 'install the Debian package (sudo apt-get install ./quornel_<version>_amd64.deb) or the Python wheel (pip install quornel-<version>-*.whl)'
    : 'install the Python wheel (pip install quornel-<version>-*.whl)';
  return `Quornel: the quornel program was not found. To check files, ${ways}, ` +
    'so that quornel is on the PATH, or set "quornel.path" to the program.';
}
