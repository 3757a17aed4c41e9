#!/usr/bin/env bash
# Runs textlint with exactly three rules, no-nfd, jis-charset and
# no-hankaku-kana, on the given files and prints its findings one a line,
# sorted, in the form quornel check uses:
#
#   path:line:column: rule: U+XXXX
#
# line and column 1-based, the column in code points (textlint's own columns
# are UTF-16 units), the code point the one at that place, the rule textlint's
# name for it. See bench/textlint_rules.md for what each rule flags.
#
#   bench/textlint_findings.sh FILE...
#
# textlint reads only .txt and .text files as plain text; a file it skipped is
# named on standard error. textlint and the rules live outside the source tree,
# in TEXTLINT_PEER_DIR (/tmp/textlint-peer by default), installed there from
# npm at the versions below when missing. TEXTLINT_JSON=PATH keeps textlint's
# own JSON report.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "usage: $0 FILE..." >&2; exit 2; }

peer=${TEXTLINT_PEER_DIR:-/tmp/textlint-peer}
packages=(textlint@15.8.0 textlint-rule-no-nfd@2.0.2 textlint-rule-jis-charset@0.1.0
          textlint-rule-no-hankaku-kana@2.0.1)
if [ ! -x "$peer/node_modules/.bin/textlint" ] ||
   [ ! -d "$peer/node_modules/textlint-rule-jis-charset" ] ||
   [ ! -d "$peer/node_modules/textlint-rule-no-nfd" ] ||
   [ ! -d "$peer/node_modules/textlint-rule-no-hankaku-kana" ]; then
  command -v npm >/dev/null || { echo "$0: npm is needed (Node 18 or later)" >&2; exit 2; }
  echo "Installing textlint and the three rules into $peer" >&2
  mkdir -p "$peer"
  [ -f "$peer/package.json" ] || echo '{"private": true}' >"$peer/package.json"
  (cd "$peer" && npm install --no-audit --no-fund --silent "${packages[@]}" >&2)
fi
config=$peer/quornel-bench.textlintrc.json
cat >"$config" <<'EOF'
{ "rules": { "no-nfd": true, "jis-charset": true, "no-hankaku-kana": true } }
EOF

json=${TEXTLINT_JSON:-}
tmp=""
if [ -z "$json" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  json=$tmp/textlint.json
fi
# jis-charset writes every line it checks to standard output, so the report
# goes to a file. textlint exits 1 when it found something.
status=0
"$peer/node_modules/.bin/textlint" --config "$config" --rules-base-directory "$peer/node_modules" \
  --no-color --format json --output-file "$json" -- "$@" >/dev/null || status=$?
if [ "$status" -gt 1 ] || [ ! -s "$json" ]; then
  echo "$0: textlint failed (exit $status)" >&2
  exit 2
fi
python3 "$here/textlint_findings.py" "$json" "$@"
