-- Neovim's own LSP client (0.7+) against `quornel lsp`: opens the file,
-- waits for the diagnostics and checks that each covers the characters it
-- names, applies the quick fix for 〜, then the fix-all action for the
-- rest, writes the file and stops the server. Any failure ends Neovim with
-- status 1 after saying what failed on standard error.
--   QUORNEL_EXE   the quornel program
--   QUORNEL_FILE  the file to fix
local exe = assert(os.getenv('QUORNEL_EXE'))
local file = assert(os.getenv('QUORNEL_FILE'))

vim.lsp.set_log_level('debug')

local function say(text) io.stderr:write(text .. '\n') end

local function wait_for(what, condition)
  if not vim.wait(20000, condition, 20) then error('timed out waiting for ' .. what) end
end

local function run()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local bufnr = vim.api.nvim_get_current_buf()
  local exit_code
  local client_id = vim.lsp.start_client({
    name = 'quornel',
    cmd = { exe, 'lsp', '--stdio' },
    root_dir = vim.fn.fnamemodify(file, ':p:h'),
    init_options = { severity = 'warning' },
    flags = { debounce_text_changes = 0 },
    on_exit = function(code) exit_code = code end,
  })
  if not client_id then error('the server did not start') end
  vim.lsp.buf_attach_client(bufnr, client_id)

  local function diagnostics() return vim.diagnostic.get(bufnr) end
  wait_for('three diagnostics', function() return #diagnostics() == 3 end)

  -- Neovim turns the UTF-16 columns into byte columns of the buffer: each
  -- range must cover exactly the character its message names.
  local expected = { ['U+301C'] = '〜', ['U+20B9F'] = '𠮟', ['U+525D'] = '剝' }
  local wave
  for _, d in ipairs(diagnostics()) do
    local line = vim.api.nvim_buf_get_lines(bufnr, d.lnum, d.lnum + 1, true)[1]
    local covered = line:sub(d.col + 1, d.end_col)
    local code_point = d.message:match('(U%+%x+)')
    say(string.format('diagnostic %d:%d-%d %s [%s] %s', d.lnum, d.col, d.end_col, covered, d.code, d.message))
    if d.source ~= 'quornel' or d.code ~= 'shift_jis' then error('unexpected source or code: ' .. vim.inspect(d)) end
    if d.severity ~= vim.diagnostic.severity.WARN then error('not a warning: ' .. vim.inspect(d)) end
    if expected[code_point] ~= covered then error('the range of ' .. d.message .. ' covers "' .. covered .. '"') end
    if code_point == 'U+301C' then wave = d end
  end

  -- The quick fix at the cursor on 〜.
  vim.api.nvim_win_set_cursor(0, { wave.lnum + 1, wave.col })
  local params = vim.lsp.util.make_range_params(0, 'utf-16')
  params.context = { diagnostics = {}, only = { 'quickfix' } }
  local answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/codeAction', params, 10000)
  local actions = answers and answers[client_id] and answers[client_id].result or {}
  if #actions ~= 1 or actions[1].kind ~= 'quickfix' then error('quick fixes: ' .. vim.inspect(actions)) end
  say('applying: ' .. actions[1].title)
  vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
  wait_for('two diagnostics after the quick fix', function() return #diagnostics() == 2 end)

  -- Everything else at once.
  params = vim.lsp.util.make_given_range_params({ 1, 0 }, { vim.api.nvim_buf_line_count(bufnr), 0 }, bufnr, 'utf-16')
  params.context = { diagnostics = {}, only = { 'source.fixAll' } }
  answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/codeAction', params, 10000)
  actions = answers and answers[client_id] and answers[client_id].result or {}
  if #actions ~= 1 or actions[1].kind ~= 'source.fixAll.quornel' then error('fix-all: ' .. vim.inspect(actions)) end
  say('applying: ' .. actions[1].title)
  vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
  wait_for('no diagnostics after the fix-all', function() return #diagnostics() == 0 end)

  vim.cmd('write')
  vim.lsp.stop_client(client_id)
  wait_for('the server to exit', function() return exit_code ~= nil end)
  if exit_code ~= 0 then error('the server exited with ' .. tostring(exit_code)) end
end

local ok, err = pcall(run)
if not ok then
  say('FAIL: ' .. tostring(err))
  vim.cmd('cquit 1')
end
vim.cmd('qall!')
