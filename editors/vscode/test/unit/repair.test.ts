import * as assert from 'node:assert/strict';
import { test } from 'node:test';

import { ActionLike, mojibakeRepairs, TextEditLike } from '../../src/repair';

const doc = 'file:///work/a.txt';
const edit = (line: number, from: number, to: number, newText: string): TextEditLike =>
  ({ range: { start: { line, character: from }, end: { line, character: to } }, newText });
const action = (code: unknown, isPreferred: boolean, edits: TextEditLike[], uri = doc): ActionLike =>
  ({ isPreferred, diagnostics: [{ source: 'quornel', code: code as string }],
     edit: { entries: () => [[{ toString: () => uri }, edits]] } });

test('mojibakeRepairs takes the mojibake rule\'s preferred fixes only', () => {
  const actions: ActionLike[] = [
    action('mojibake', true, [edit(3, 0, 6, '文字化け')]),
    action('jisx0208', true, [edit(0, 4, 5, '～')]),                 // another rule's finding
    action('mojibake', false, [edit(3, 0, 6, '?')]),                 // another rule's proposal at that place
    action({ value: 'mojibake' }, true, [edit(1, 2, 9, 'テスト')]),  // the code as {value, target}
    action('mojibake', true, [edit(5, 0, 1, 'x')], 'file:///work/b.txt'),
    { isPreferred: true, diagnostics: [{ source: 'other', code: 'mojibake' }],
      edit: { entries: () => [[{ toString: () => doc }, [edit(7, 0, 1, 'y')]]] } },
    { isPreferred: true },                                              // no edit
  ];
  assert.deepEqual(mojibakeRepairs(actions, doc), [edit(1, 2, 9, 'テスト'), edit(3, 0, 6, '文字化け')]);
});

test('mojibakeRepairs drops an edit that overlaps the one before', () => {
  const actions = [action('mojibake', true, [edit(0, 4, 8, 'b')]), action('mojibake', true, [edit(0, 0, 5, 'a')]),
                   action('mojibake', true, [edit(0, 5, 6, 'c')])];
  assert.deepEqual(mojibakeRepairs(actions, doc), [edit(0, 0, 5, 'a'), edit(0, 5, 6, 'c')]);
});
