#!/usr/bin/env bash
# `quornel lsp` in a real editor: Neovim (0.7+, headless) starts it with its
# built-in client, applies a quick fix and the fix-all action to a file and
# writes it; the file must then read as `quornel run` writes it: filter
# jisx0208 for 〜 → ～, then jisx0213-to-0208 for 𠮟 → 叱 and 剝 → 剥.
#   nvim_e2e.sh QUORNEL_EXE WORK_DIR
# Neovim's LSP log (with the server's standard error) is kept in WORK_DIR
# and printed on failure. Exit 77 (skipped) when nvim is missing.
set -u

exe=${1:?usage: nvim_e2e.sh QUORNEL_EXE WORK_DIR}
work=${2:?usage: nvim_e2e.sh QUORNEL_EXE WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
command -v nvim >/dev/null 2>&1 || { echo "nvim is not installed: skipped"; exit 77; }

rm -rf "$work"
mkdir -p "$work/cache"
log="$work/cache/nvim/lsp.log"

fail() {
  echo "FAIL: $*"
  echo "--- Neovim's LSP log ($log) ---"
  cat "$log" 2>/dev/null
  exit 1
}

# 〜 on the first line; 𠮟 (a surrogate pair in UTF-16) before 剝 on the second.
printf '\xe5\x8d\x88\xe5\xbe\x8c3\xe6\x99\x82\xe3\x80\x9c5\xe6\x99\x82\xe3\x81\xab\xe9\x9b\x86\xe5\x90\x88\xe3\x80\x82\n' > "$work/original.txt"
printf '\xf0\xa0\xae\x9f\xe3\x82\x89\xe3\x82\x8c\xe3\x81\xa6\xe5\x89\x9d\xe3\x81\x8c\xe3\x82\x8c\xe3\x81\x9f\xe3\x80\x82\n' >> "$work/original.txt"
cp "$work/original.txt" "$work/edited.txt"

"$exe" run jisx0208 "$work/original.txt" | "$exe" run jisx0213-to-0208 > "$work/expected.txt" \
  || fail "quornel run failed"
cmp -s "$work/original.txt" "$work/expected.txt" && fail "the filters change nothing: the fixture is wrong"

# XDG_CACHE_HOME puts Neovim's lsp.log in the work folder.
env XDG_CACHE_HOME="$work/cache" QUORNEL_EXE="$exe" QUORNEL_FILE="$work/edited.txt" \
  timeout 90 nvim --headless --clean -u NONE -i NONE -n -c "luafile $here/nvim_client.lua" \
  > "$work/nvim.out" 2>&1
status=$?
cat "$work/nvim.out"
[ $status -eq 0 ] || fail "nvim ended with status $status"

if ! cmp -s "$work/expected.txt" "$work/edited.txt"; then
  echo "--- expected ---"; cat "$work/expected.txt"
  echo "--- written by Neovim ---"; cat "$work/edited.txt"
  fail "the fixed file is not what quornel run writes"
fi
echo "OK: Neovim's fixes match quornel run"
