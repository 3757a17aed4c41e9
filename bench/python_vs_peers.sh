#!/usr/bin/env bash
# The Python module against Python's own codecs, unicodedata, str.translate
# and the encoding detectors people use (chardet, charset-normalizer,
# faust-cchardet), in one run: builds the wheel if there is none
# (./quickstart python), makes a virtual environment with it and the peers,
# and runs bench/python_vs_peers.py there.
#
#   bench/python_vs_peers.sh [--megabytes N] [--runs N] [--markdown FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'install ok installed'; then
  $([ "$(id -u)" -ne 0 ] && echo sudo) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq manpages-ja >/dev/null
fi
wheel=$(ls build/python/wheelhouse/quornel-*.whl 2>/dev/null | head -1 || true)
if [ -z "$wheel" ]; then
  ./quickstart python >/dev/null
  wheel=$(ls build/python/wheelhouse/quornel-*.whl | head -1)
fi
venv=build/python/venv-bench
rm -rf "$venv"
python3 -m venv "$venv"
"$venv/bin/pip" install -q "$wheel" chardet==7.7.0 charset-normalizer==3.5.2 faust-cchardet==3.2.0
exec nice -n 5 "$venv/bin/python" bench/python_vs_peers.py "$@"
