// The repair of mojibake from the server's quick fixes. The server offers,
// for each place it finds, the proposal of the rule that speaks there as
// the preferred fix; the mojibake rule speaks first wherever it has a
// repair (what else a wrongly read stretch shows is a symptom of it). So a
// file's repairs are the preferred quick fixes of the diagnostics whose code
// is "mojibake". Kept free of the vscode module for the tests.

interface PositionLike { line: number; character: number }
interface RangeLike { start: PositionLike; end: PositionLike }
export interface TextEditLike { range: RangeLike; newText: string }
interface DiagnosticLike { source?: string; code?: string | number | { value: string | number } }
export interface ActionLike<E extends TextEditLike = TextEditLike> {
  isPreferred?: boolean;
  diagnostics?: readonly DiagnosticLike[];
  edit?: { entries(): [{ toString(): string }, E[]][] };
}

function codeOf(d: DiagnosticLike): string | number | undefined {
  return typeof d.code === 'object' && d.code !== null ? d.code.value : d.code;
}

function before(a: PositionLike, b: PositionLike): boolean {
  return a.line < b.line || (a.line === b.line && a.character < b.character);
}

/**
 * The edits of `document` that repair its mojibake, in document order, from
 * the quick fixes the server offered over the whole file. Places never
 * overlap; an edit that would overlap the one before is dropped all the same,
 * so the result always applies as one edit.
 */
export function mojibakeRepairs<E extends TextEditLike>(actions: readonly ActionLike<E>[], document: string): E[] {
  const edits: E[] = [];
  for (const action of actions) {
    if (!action.isPreferred || !action.edit) continue;
    const diagnostic = action.diagnostics?.[0];
    if (!diagnostic || diagnostic.source !== 'quornel' || codeOf(diagnostic) !== 'mojibake') continue;
    for (const [uri, textEdits] of action.edit.entries()) {
      if (uri.toString() === document) edits.push(...textEdits);
    }
  }
  edits.sort((a, b) => (before(a.range.start, b.range.start) ? -1 : before(b.range.start, a.range.start) ? 1 : 0));
  const kept: E[] = [];
  for (const edit of edits) {
    const last = kept[kept.length - 1];
    if (last && before(edit.range.start, last.range.end)) continue;
    kept.push(edit);
  }
  return kept;
}
