#!/usr/bin/env bash
# Packages the built extension (dist/) as platform-specific .vsix files,
# each with the quornel program for its platform in bin/ and the message
# catalogues in locale/ (the ../locale the program looks in, as in the build
# tree).
#   package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]
# LINUX_DIR   a build of the command line (build/default): host/quornel,
#             host/Quornel.so, host/mime_database.reg and locale/
# WINDOWS_DIR the folder of a Windows build of the command line
#             (build/windows-x64/bin), with quornel.exe and Quornel.dll.
#             Empty or missing: no win32-x64 package, and a message says so.
set -euo pipefail
out=$(realpath -m "${1:?usage: package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]}")
linux=$(realpath -m "${2:?usage: package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]}")
windows=${3:-}
ext=$(cd "$(dirname "$0")/.." && pwd)
vsce="$ext/node_modules/.bin/vsce"
version=$(node -p "require('$ext/package.json').version")

[ -f "$ext/dist/extension.js" ] || { echo "package.sh: $ext/dist is not built (npm run compile)" >&2; exit 1; }
mkdir -p "$out"

# The extension's own files, as each package's stage starts: the manifest,
# the page and the bundled script (vscode-languageclient inside it).
stage_common() {
  local stage=$1
  rm -rf "$stage"
  mkdir -p "$stage/dist" "$stage/bin"
  cp "$ext/package.json" "$ext/README.md" "$stage/"
  cp "$ext/dist/extension.js" "$stage/dist/"
}

# pack STAGE TARGET [VSCE_OPTION...]
pack() {
  local stage=$1 target=$2
  shift 2
  local vsix="$out/quornel-$target-$version.vsix"
  rm -f "$vsix"
  (cd "$stage" && "$vsce" package --target "$target" --out "$vsix" --no-dependencies \
     --skip-license --allow-missing-repository --no-update-package-json "$@" >/dev/null)
  echo "package.sh: $vsix"
}

# linux-x64
for f in host/quornel host/Quornel.so host/mime_database.reg locale; do
  [ -e "$linux/$f" ] || { echo "package.sh: $linux/$f is missing: build quornel first" >&2; exit 1; }
done
stage="$out/stage/linux-x64"
stage_common "$stage"
cp "$linux/host/quornel" "$linux/host/Quornel.so" "$linux/host/mime_database.reg" "$stage/bin/"
# The build keeps its debugging information; the package does without.
strip --strip-unneeded "$stage/bin/quornel" "$stage/bin/Quornel.so"
cp -r "$linux/locale" "$stage/locale"
pack "$stage" linux-x64

# win32-x64
if [ -z "$windows" ]; then
  echo "package.sh: win32-x64 skipped: no Windows build of the command line was given"
elif [ ! -f "$windows/quornel.exe" ]; then
  echo "package.sh: win32-x64 skipped: $windows/quornel.exe does not exist (no Windows build of the command line yet)"
else
  stage="$out/stage/win32-x64"
  stage_common "$stage"
  # The program and the plug-in it loads from its folder; Windows' own
  # registry names the charsets there, so no MIME database. English only:
  # no catalogues.
  [ -f "$windows/Quornel.dll" ] || { echo "package.sh: $windows/Quornel.dll is missing" >&2; exit 1; }
  cp "$windows/quornel.exe" "$windows/Quornel.dll" "$stage/bin/"
  x86_64-w64-mingw32-strip --strip-unneeded "$stage/bin/quornel.exe" "$stage/bin/Quornel.dll"
  pack "$stage" win32-x64 --allow-unused-files-pattern  # the manifest's locale/**
fi
rm -rf "$out/stage"
