// The repair of mojibake from the server's quick fixes. The server offers,
// for each place it finds, the proposal of the rule that speaks there as
// the preferred fix; the mojibake rule speaks first wherever it has a
// repair (what else a wrongly read stretch shows is a symptom of it). So a
// file's repairs are the preferred quick fixes of the diagnostics whose code
// is "mojibake". They are read from the server's answer as the protocol has
// it: VS Code's own code action API drops the diagnostics an action fixes.
// Kept free of the vscode module for the tests.

interface Position { line: number; character: number }
interface Range { start: Position; end: Position }
export interface TextEdit { range: Range; newText: string }
interface Diagnostic { source?: string; code?: string | number }
interface WorkspaceEdit {
  changes?: Record<string, TextEdit[]>;
  documentChanges?: ({ textDocument?: { uri: string }; edits?: TextEdit[]; kind?: string })[];
}
export interface CodeAction {
  title: string;
  kind?: string;
  isPreferred?: boolean;
  diagnostics?: Diagnostic[];
  edit?: WorkspaceEdit;
  command?: unknown;
}

function before(a: Position, b: Position): boolean {
  return a.line < b.line || (a.line === b.line && a.character < b.character);
}

function editsFor(edit: WorkspaceEdit, uri: string): TextEdit[] {
  const edits = [...(edit.changes?.[uri] ?? [])];
  for (const change of edit.documentChanges ?? []) {
    if (change.kind === undefined && change.textDocument?.uri === uri) edits.push(...(change.edits ?? []));
  }
  return edits;
}

/**
 * The edits of the document `uri` that repair its mojibake, in document
 * order, from the code actions (or commands) the server offered over the
 * whole file. Places never overlap; an edit that would overlap the one
 * before is dropped all the same, so the result always applies as one edit.
 */
export function mojibakeRepairs(actions: readonly (CodeAction | { command: string })[] | null, uri: string): TextEdit[] {
  const edits: TextEdit[] = [];
  for (const action of actions ?? []) {
    if (typeof action.command === 'string') continue;  // a bare command
    const a = action as CodeAction;
    if (a.kind !== 'quickfix' || !a.isPreferred || !a.edit) continue;
    const diagnostic = a.diagnostics?.[0];
    if (!diagnostic || diagnostic.source !== 'quornel' || diagnostic.code !== 'mojibake') continue;
    edits.push(...editsFor(a.edit, uri));
  }
  edits.sort((a, b) => (before(a.range.start, b.range.start) ? -1 : before(b.range.start, a.range.start) ? 1 : 0));
  const kept: TextEdit[] = [];
  for (const edit of edits) {
    const last = kept[kept.length - 1];
    if (last && before(edit.range.start, last.range.end)) continue;
    kept.push(edit);
  }
  return kept;
}
