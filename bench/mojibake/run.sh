#!/bin/sh
# Generates the garbled and clean files and scores our repair and ftfy on them.
#
#   bench/mojibake/run.sh [WORK_DIR] [measure.py options]
#
# Without WORK_DIR the files go to a temporary folder removed at the end.
# QUORNEL names our command line (default build/default/host/quornel).
# python3 bench/mojibake/measure.py --help lists the options.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    work=$1
    shift
    exec python3 "$here/measure.py" --work "$work" "$@"
fi
exec python3 "$here/measure.py" "$@"
