#!/usr/bin/env bash
# How often encoding detectors name the right Japanese encoding: nkf --guess,
# uchardet, Python's chardet and, when given, `quornel guess`, on Debian's
# Japanese manual pages (stripped of roff) written in UTF-8 (with and without
# BOM), UTF-16LE/BE with BOM, Shift_JIS (CP932), EUC-JP and ISO-2022-JP:
# whole pages, and single lines of 4-40 characters. Prints right/total for
# each detector and set, the lines by encoding, and every input nkf got wrong;
# every answer goes to DIR/results.tsv.
#
#   bench/guess_accuracy.sh [--quornel PATH] [--files N] [--lines N] [--seed N] [DIR]
#
# DIR defaults to build/guess_corpus in the source tree; QUORNEL in the
# environment works like --quornel. The selection is fixed by the sorted page
# list and the seed. Each line is written as a one-line file ending in LF. An
# answer of quornel's naming two candidates counts as "ambiguous": in the
# total, neither right nor wrong.
set -euo pipefail
here=$(dirname "$0")

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=()
command -v nkf >/dev/null || need+=(nkf)
command -v uchardet >/dev/null || need+=(uchardet)
dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'install ok installed' ||
  need+=(manpages-ja)
# Debian's chardet goes to Debian's python3, which need not be the first on PATH.
python=""
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import chardet' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || need+=(python3-chardet)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  python=/usr/bin/python3
fi

exec nice -n 10 "$python" "$here/guess_accuracy.py" "$@"
