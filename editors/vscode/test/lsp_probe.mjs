// What `quornel lsp --stdio` itself says about a text: its diagnostics and
// its code actions over the whole text, as a client that asks directly. The
// test in the editor compares what the editor shows with this.
import { spawn } from 'node:child_process';

function frame(message) {
  const body = Buffer.from(JSON.stringify(message), 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`, 'ascii'), body]);
}

/**
 * Opens `text` as `uri` under `settings` (the initializationOptions) and
 * resolves with {diagnostics, actions}: the first diagnostics published
 * for it and the code actions offered over the whole text.
 */
export async function probe(quornel, { uri, text, settings, locale = 'en', timeoutMs = 20000 }) {
  const server = spawn(quornel, ['lsp', '--stdio'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (d) => { stderr += d; });
  let buffer = Buffer.alloc(0);
  const waiting = new Map();  // id or method → resolve
  server.stdout.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const headerEnd = buffer.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const length = Number(/Content-Length: *(\d+)/i.exec(buffer.subarray(0, headerEnd).toString('ascii'))?.[1]);
      if (buffer.length < headerEnd + 4 + length) return;
      const message = JSON.parse(buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString('utf8'));
      buffer = buffer.subarray(headerEnd + 4 + length);
      const key = 'id' in message && !('method' in message) ? message.id : message.method;
      waiting.get(key)?.(message);
    }
  });
  const next = (key) => new Promise((resolve) => waiting.set(key, resolve));
  const send = (message) => server.stdin.write(frame({ jsonrpc: '2.0', ...message }));
  const timer = setTimeout(() => server.kill(), timeoutMs);
  try {
    const initialized = next(1);
    send({ id: 1, method: 'initialize', params: { processId: null, rootUri: null, locale,
      capabilities: {}, initializationOptions: settings } });
    const init = await initialized;
    if (init.error) throw new Error(`initialize: ${init.error.message}`);
    send({ method: 'initialized', params: {} });
    const published = next('textDocument/publishDiagnostics');
    send({ method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'plaintext', version: 1, text } } });
    const diagnostics = (await published).params.diagnostics;
    const lines = text.split('\n');
    const answered = next(2);
    send({ id: 2, method: 'textDocument/codeAction', params: { textDocument: { uri },
      range: { start: { line: 0, character: 0 }, end: { line: lines.length - 1, character: lines.at(-1).length } },
      context: { diagnostics: [] } } });
    const actions = (await answered).result;
    const shut = next(3);
    send({ id: 3, method: 'shutdown' });
    await shut;
    send({ method: 'exit' });
    return { diagnostics, actions };
  } catch (e) {
    throw new Error(`${e.message}; the server said: ${stderr.trim()}`);
  } finally {
    clearTimeout(timer);
    server.stdin.end();
  }
}
