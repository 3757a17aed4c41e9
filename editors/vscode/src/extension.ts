// Quornel in VS Code: runs `quornel lsp --stdio` for plain text and Markdown
// files, passes the `quornel.*` settings on, offers the server's fixes as
// two commands and shows the current file's finding count in the status bar.
import * as fs from 'node:fs';
import * as path from 'node:path';
import * as vscode from 'vscode';
import {
  CodeActionKind,
  CodeActionRequest,
  DidChangeConfigurationNotification,
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
} from 'vscode-languageclient/node';

import { findQuornel, installAdvice, NotFoundError } from './executable';
import { mojibakeRepairs } from './repair';
import { serverSettings } from './settings';

const fixAllKind = vscode.CodeActionKind.SourceFixAll.append('quornel');
const languages = ['plaintext', 'markdown'];

let client: LanguageClient | undefined;
let output: vscode.OutputChannel;
let statusItem: vscode.StatusBarItem;
// The install advice shows once a session, not on every settings change.
let adviceShown = false;

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  output = vscode.window.createOutputChannel('Quornel');
  statusItem = vscode.window.createStatusBarItem('quornel.findings', vscode.StatusBarAlignment.Right, 100);
  statusItem.name = 'Quornel';
  statusItem.command = 'workbench.actions.view.problems';
  context.subscriptions.push(
    output,
    statusItem,
    vscode.commands.registerCommand('quornel.fixAll', () => fixAll()),
    vscode.commands.registerCommand('quornel.repairMojibake', () => repairMojibake()),
    vscode.commands.registerCommand('quornel.restart', () => restart(context)),
    vscode.languages.onDidChangeDiagnostics((e) => {
      const uri = vscode.window.activeTextEditor?.document.uri;
      if (uri && e.uris.some((u) => u.toString() === uri.toString())) updateStatus();
    }),
    vscode.window.onDidChangeActiveTextEditor(() => updateStatus()),
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration('quornel.path')) {
        void restart(context);
      } else if (e.affectsConfiguration('quornel')) {
        sendSettings();
      }
    }),
  );
  await start(context);
  updateStatus();
}

export async function deactivate(): Promise<void> {
  await stop();
}

function settings(): ReturnType<typeof serverSettings> {
  const problems: string[] = [];
  const result = serverSettings(vscode.workspace.getConfiguration('quornel'), problems);
  for (const problem of problems) output.appendLine(`settings: ${problem}`);
  return result;
}

// An installer that unpacks the package without its file modes leaves the
// bundled program unable to run: it is given them back.
function makeBundledRunnable(extensionDir: string): void {
  if (process.platform === 'win32') return;
  const program = path.join(extensionDir, 'bin', 'quornel');
  try {
    const mode = fs.statSync(program).mode;
    if ((mode & 0o111) === 0) fs.chmodSync(program, mode | 0o755);
  } catch {
    // No bundled program (a package for another platform): the PATH decides.
  }
}

async function start(context: vscode.ExtensionContext): Promise<void> {
  makeBundledRunnable(context.extensionPath);
  const configured = vscode.workspace.getConfiguration('quornel').get<string>('path');
  let found;
  try {
    found = findQuornel({
      setting: configured,
      extensionDir: context.extensionPath,
      platform: process.platform,
      env: process.env,
      workspaceDir: vscode.workspace.workspaceFolders?.[0]?.uri.fsPath,
      log: (line) => output.appendLine(line),
    });
  } catch (e) {
    if (!(e instanceof NotFoundError)) throw e;
    output.appendLine(e.message);
    void vscode.window.showErrorMessage(`Quornel: ${e.message}.`, 'Open Settings').then((choice) => {
      if (choice) void vscode.commands.executeCommand('workbench.action.openSettings', 'quornel.path');
    });
    return;
  }
  if (!found) {
    output.appendLine('no quornel program: neither quornel.path, nor one in the extension, nor quornel on the PATH');
    if (!adviceShown) {
      adviceShown = true;
      void vscode.window.showWarningMessage(installAdvice(process.platform), 'Open Settings').then((choice) => {
        if (choice) void vscode.commands.executeCommand('workbench.action.openSettings', 'quornel.path');
      });
    }
    return;
  }
  // The client sends VS Code's display language as the initialize request's
  // locale; the server's messages follow it.
  output.appendLine(`running ${found.command} lsp --stdio (${found.source}); display language ${vscode.env.language}`);
  const serverOptions: ServerOptions = {
    // No transport: the client would add a second --stdio.
    command: found.command,
    args: ['lsp', '--stdio'],
    options: { cwd: path.dirname(found.command) },
  };
  const clientOptions: LanguageClientOptions = {
    documentSelector: languages.flatMap((language) => [
      { scheme: 'file', language },
      { scheme: 'untitled', language },
    ]),
    diagnosticCollectionName: 'quornel',
    initializationOptions: () => settings(),
    synchronize: {
      // The server reads the project's configuration again when it changes.
      fileEvents: vscode.workspace.createFileSystemWatcher('**/.quornel.toml'),
    },
    outputChannel: output,
  };
  client = new LanguageClient('quornel', 'Quornel', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (e) {
    output.appendLine(`the language server did not start: ${String(e)}`);
    void vscode.window.showErrorMessage(`Quornel: ${found.command} did not start (${String(e)}).`);
    client = undefined;
  }
}

async function stop(): Promise<void> {
  const running = client;
  client = undefined;
  if (running) {
    try {
      await running.stop();
    } catch (e) {
      output.appendLine(`stopping the language server: ${String(e)}`);
    }
  }
}

async function restart(context: vscode.ExtensionContext): Promise<void> {
  await stop();
  await start(context);
  updateStatus();
}

function sendSettings(): void {
  if (!client?.isRunning()) return;
  void client.sendNotification(DidChangeConfigurationNotification.type, { settings: { quornel: settings() } });
}

function isQuornel(d: vscode.Diagnostic): boolean {
  return d.source === 'quornel';
}

function updateStatus(): void {
  const document = vscode.window.activeTextEditor?.document;
  if (!document || !languages.includes(document.languageId) || !client) {
    statusItem.hide();
    return;
  }
  const count = vscode.languages.getDiagnostics(document.uri).filter(isQuornel).length;
  statusItem.text = count === 0 ? '$(check) Quornel' : `$(warning) Quornel: ${count}`;
  statusItem.tooltip = count === 0
    ? 'No quornel findings in this file'
    : `${count} quornel finding${count === 1 ? '' : 's'} in this file: click for the Problems panel`;
  statusItem.show();
}

/** The active editor's document, or undefined after saying why there is none to work on. */
function targetDocument(): vscode.TextDocument | undefined {
  const document = vscode.window.activeTextEditor?.document;
  if (!document) {
    void vscode.window.showInformationMessage('Quornel: open a file first.');
    return undefined;
  }
  if (!client?.isRunning()) {
    void vscode.window.showWarningMessage('Quornel: the language server is not running (see the Quornel output).');
    return undefined;
  }
  return document;
}

function wholeRange(document: vscode.TextDocument): vscode.Range {
  return new vscode.Range(new vscode.Position(0, 0), document.lineAt(document.lineCount - 1).range.end);
}

async function codeActions(document: vscode.TextDocument, kind: vscode.CodeActionKind): Promise<vscode.CodeAction[]> {
  const actions = await vscode.commands.executeCommand<(vscode.CodeAction | vscode.Command)[]>(
    'vscode.executeCodeActionProvider', document.uri, wholeRange(document), kind.value);
  // A bare Command has a string `command`; a CodeAction an object or none.
  return (actions ?? []).filter((a): a is vscode.CodeAction => typeof (a as { command?: unknown }).command !== 'string');
}

async function fixAll(): Promise<void> {
  const document = targetDocument();
  if (!document) return;
  const action = (await codeActions(document, fixAllKind)).find((a) => a.kind?.value === fixAllKind.value);
  if (!action?.edit) {
    void vscode.window.showInformationMessage('Quornel: nothing to fix in this file.');
    return;
  }
  if (!(await vscode.workspace.applyEdit(action.edit))) {
    void vscode.window.showErrorMessage('Quornel: the fixes could not be applied (the file changed meanwhile?).');
  }
}

async function repairMojibake(): Promise<void> {
  const document = targetDocument();
  const running = client;
  if (!document || !running) return;
  const version = document.version;
  const uri = running.code2ProtocolConverter.asUri(document.uri);
  const actions = await running.sendRequest(CodeActionRequest.type, {
    textDocument: { uri },
    range: running.code2ProtocolConverter.asRange(wholeRange(document)),
    context: { diagnostics: [], only: [CodeActionKind.QuickFix] },
  });
  const edits = mojibakeRepairs(actions, uri);
  output.appendLine(`repair mojibake: ${actions?.length ?? 0} quick fixes offered, ${edits.length} of them repairs`);
  if (edits.length === 0) {
    void vscode.window.showInformationMessage(
      'Quornel: no mojibake found in this file (the mojibake rule is on unless quornel.rules or .quornel.toml leaves it out).');
    return;
  }
  if (document.version !== version) {
    void vscode.window.showWarningMessage('Quornel: the file changed while the repair was worked out; try again.');
    return;
  }
  const edit = new vscode.WorkspaceEdit();
  for (const e of edits) edit.replace(document.uri, running.protocol2CodeConverter.asRange(e.range), e.newText);
  if (!(await vscode.workspace.applyEdit(edit))) {
    void vscode.window.showErrorMessage('Quornel: the repair could not be applied (the file changed meanwhile?).');
  }
}
