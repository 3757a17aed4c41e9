#!/usr/bin/env bash
# Builds tests/outside/outside_program.cpp against textunits/TextUnits.h alone
# and links it to Quornel.so by its path, as a program outside the project
# would, then runs it.
#   link_outside.sh <c++ compiler> <source dir> <Quornel.so> <work dir> [extra flags…]
set -euo pipefail
cxx=$1 source=$2 module=$3 work=$4
shift 4
mkdir -p "$work"
"$cxx" -std=c++20 -Wall -Wextra "$@" -I"$source" "$source/tests/outside/outside_program.cpp" \
  "$module" -o "$work/outside_program"
QUORNEL_ACP=932 "$work/outside_program"
