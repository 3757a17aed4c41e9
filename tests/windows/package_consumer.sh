#!/usr/bin/env bash
# Installs the development kit of a Windows build into a scratch prefix,
# builds the outside program against it with find_package(TextUnits), and
# runs it under Wine beside the installed Quornel.dll. (A cross build searches
# only the toolchain's root for packages, so the package is named by its folder.)
#   package_consumer.sh <source dir> <build dir> <toolchain file> <work dir> <wine loader>
set -euo pipefail
source=$1 build=$2 toolchain=$3 work=$4 wine=$5
rm -rf "$work"
cmake --install "$build" --component development --prefix "$work/prefix" >/dev/null
cmake -S "$source/tests/windows/consumer" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTextUnits_DIR="$work/prefix/lib/cmake/TextUnits" \
  -DOUTSIDE_PROGRAM_SOURCE="$source/tests/outside/outside_program.cpp" >/dev/null
cmake --build "$work/build" >/dev/null
cp "$work/prefix/Quornel.dll" "$work/build/"
# The program expects the Japanese ANSI code page, which Wine takes from the locale.
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$wine" "$work/build/outside_program.exe"
