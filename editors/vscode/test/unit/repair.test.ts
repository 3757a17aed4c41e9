import * as assert from 'node:assert/strict';
import { test } from 'node:test';

import { CodeAction, mojibakeRepairs, TextEdit } from '../../src/repair';

const doc = 'file:///work/a.txt';
const edit = (line: number, from: number, to: number, newText: string): TextEdit =>
  ({ range: { start: { line, character: from }, end: { line, character: to } }, newText });
// As the server writes them to a client that takes versioned document changes.
const action = (code: string, isPreferred: boolean, edits: TextEdit[], uri = doc): CodeAction => ({
  title: `fix (${code})`, kind: 'quickfix', isPreferred, diagnostics: [{ source: 'quornel', code }],
  edit: { documentChanges: [{ textDocument: { uri }, edits }] },
});

test('mojibakeRepairs takes the mojibake rule\'s preferred fixes only', () => {
  const actions = [
    action('mojibake', true, [edit(3, 0, 6, '文字化け')]),
    action('jisx0208', true, [edit(0, 4, 5, '～')]),                 // another rule's finding
    action('mojibake', false, [edit(3, 0, 6, '?')]),                 // another rule's proposal at that place
    { ...action('mojibake', true, []), edit: { changes: { [doc]: [edit(1, 2, 9, 'テスト')] } } },  // unversioned
    action('mojibake', true, [edit(5, 0, 1, 'x')], 'file:///work/b.txt'),
    { ...action('mojibake', true, [edit(7, 0, 1, 'y')]), diagnostics: [{ source: 'other', code: 'mojibake' }] },
    { ...action('mojibake', true, [edit(8, 0, 1, 'z')]), kind: 'source.fixAll.quornel' },
    { command: 'quornel.something' },
  ];
  assert.deepEqual(mojibakeRepairs(actions, doc), [edit(1, 2, 9, 'テスト'), edit(3, 0, 6, '文字化け')]);
  assert.deepEqual(mojibakeRepairs(null, doc), []);
});

test('mojibakeRepairs drops an edit that overlaps the one before', () => {
  const actions = [action('mojibake', true, [edit(0, 4, 8, 'b')]), action('mojibake', true, [edit(0, 0, 5, 'a')]),
                   action('mojibake', true, [edit(0, 5, 6, 'c')])];
  assert.deepEqual(mojibakeRepairs(actions, doc), [edit(0, 0, 5, 'a'), edit(0, 5, 6, 'c')]);
});
