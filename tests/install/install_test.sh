#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the tree elsewhere, and
# checks that it still works from there: quornel finds its plug-in and MIME
# database relative to itself, and a program outside the project builds
# against the installed TextUnits through find_package and through
# pkg-config, and runs.
#   install_test.sh <build dir> <source dir> <c++ compiler> <work dir>
set -euo pipefail
build=$1 source=$2 cxx=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
unset QUORNEL_PLUGIN QUORNEL_MIME_DATABASE
export QUORNEL_ACP=932

cmake --install "$build" --prefix "$work/first" >"$work/install.log"
mv "$work/first" "$work/moved"
prefix=$work/moved
echo "== installed, then moved to $prefix"
(cd "$prefix" && find . -type f | sort)

echo "== quornel --version"
"$prefix/bin/quornel" --version

# か + combining voiced mark composes to が; the Shift_JIS input needs the
# MIME database found beside the moved plug-in.
echo "== quornel run nfc"
got=$(printf '\xe3\x81\x8b\xe3\x82\x99\n' | "$prefix/bin/quornel" run nfc)
echo "$got"
[ "$got" = "が" ] || { echo "FAIL: run nfc gave '$got'"; exit 1; }
got=$(printf '\x82\xa9\n' | "$prefix/bin/quornel" run nfc --input-encoding shift_jis)
echo "$got"
[ "$got" = "か" ] || { echo "FAIL: run nfc --input-encoding shift_jis gave '$got'"; exit 1; }
[ -f "$prefix/share/quornel/Quornel.chm/305.en.txt" ] || { echo "FAIL: no help topics"; exit 1; }

echo "== find_package(TextUnits)"
mkdir -p "$work/with-cmake"
cat >"$work/with-cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(outside LANGUAGES CXX)
find_package(TextUnits 5 REQUIRED)
message(STATUS "TextUnits \${TextUnits_VERSION}")
add_executable(outside_program $source/tests/outside/outside_program.cpp)
target_link_libraries(outside_program PRIVATE TextUnits::TextUnits)
CMAKE
cmake -S "$work/with-cmake" -B "$work/with-cmake/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/with-cmake.log" || { cat "$work/with-cmake.log"; exit 1; }
grep -- '-- TextUnits ' "$work/with-cmake.log"
cmake --build "$work/with-cmake/build" >>"$work/with-cmake.log" || { cat "$work/with-cmake.log"; exit 1; }
"$work/with-cmake/build/outside_program"

echo "== pkg-config --cflags --libs textunits"
pc=$(dirname "$(find "$prefix" -name textunits.pc)")
flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs textunits)
echo "pkg-config: $(PKG_CONFIG_PATH=$pc pkg-config --modversion textunits): $flags"
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 -Wall -Wextra "$source/tests/outside/outside_program.cpp" $flags \
       -o "$work/outside_program_pkgconfig"
"$work/outside_program_pkgconfig"
echo "== ok"
