import * as assert from 'node:assert/strict';
import { test } from 'node:test';

import { serverSettings } from '../../src/settings';

const config = (values: Record<string, unknown>) => ({ get: <T>(key: string) => values[key] as T | undefined });

test('serverSettings: the quornel.* settings as the server reads them', async (t) => {
  const cases: { name: string; values: Record<string, unknown>; expected: object; problems?: RegExp[] }[] = [
    { name: 'unset (null, as VS Code gives the defaults) sends nothing',
      values: { rules: null, codepage: null, severity: null, path: '/x/quornel' }, expected: {} },
    { name: 'every setting', values: { rules: ['jisx0208', 'jisx0213-to-0208'], codepage: 20932, severity: 'hint' },
      expected: { rules: ['jisx0208', 'jisx0213-to-0208'], codepage: 20932, severity: 'hint' } },
    { name: 'an empty list of rules is sent: it checks nothing', values: { rules: [] }, expected: { rules: [] } },
    { name: 'blank rule names are dropped', values: { rules: [' nfc ', ''] }, expected: { rules: ['nfc'] } },
    { name: 'a wrong type costs that setting only',
      values: { rules: 'nfc', codepage: '932', severity: 'warning' }, expected: { severity: 'warning' },
      problems: [/quornel\.rules/, /quornel\.codepage/] },
    { name: 'code pages outside 1..65535 and fractions', values: { codepage: 70000 }, expected: {},
      problems: [/quornel\.codepage/] },
    { name: 'zero code page', values: { codepage: 0 }, expected: {}, problems: [/quornel\.codepage/] },
    { name: 'an unknown severity', values: { severity: 'fatal' }, expected: {}, problems: [/quornel\.severity/] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const problems: string[] = [];
      assert.deepEqual(serverSettings(config(c.values), problems), c.expected);
      assert.equal(problems.length, c.problems?.length ?? 0, problems.join('; '));
      c.problems?.forEach((p, i) => assert.match(problems[i], p));
    });
  }
});
