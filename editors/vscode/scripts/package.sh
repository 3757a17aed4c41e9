#!/usr/bin/env bash
# Packages the compiled extension (out/) as platform-specific .vsix files,
# each with the quornel program for its platform in bin/ and the message
# catalogues in locale/ (the ../locale the program looks in, as in the build
# tree).
#   package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]
# LINUX_DIR   a build of the command line (build/default): host/quornel,
#             host/Quornel.so, host/mime_database.reg and locale/
# WINDOWS_DIR the folder of a Windows build of the command line, with
#             quornel.exe, the DLLs it needs beside it, mime_database.reg and
#             (optionally) locale/ there or one folder up. Empty or missing:
#             no win32-x64 package, and a message says so.
set -euo pipefail
out=$(realpath -m "${1:?usage: package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]}")
linux=$(realpath -m "${2:?usage: package.sh OUT_DIR LINUX_DIR [WINDOWS_DIR]}")
windows=${3:-}
ext=$(cd "$(dirname "$0")/.." && pwd)
vsce="$ext/node_modules/.bin/vsce"
version=$(node -p "require('$ext/package.json').version")

[ -f "$ext/out/src/extension.js" ] || { echo "package.sh: $ext/out is not compiled (npm run compile)" >&2; exit 1; }
mkdir -p "$out"

# The extension's own files and the packages it needs at run time (not the
# build and test tools), as each package's stage starts.
stage_common() {
  local stage=$1
  rm -rf "$stage"
  mkdir -p "$stage/out" "$stage/node_modules" "$stage/bin"
  cp "$ext/package.json" "$ext/README.md" "$stage/"
  cp -r "$ext/out/src" "$stage/out/src"
  find "$stage/out" -name '*.map' -delete
  (cd "$ext" && npm ls --omit=dev --all --parseable) | tail -n +2 |
    grep -E '/node_modules/(@[^/]+/)?[^/]+$' | grep -vE '/node_modules/.+/node_modules/' |
    while read -r dir; do
      rel=${dir#"$ext"/}
      mkdir -p "$stage/$(dirname "$rel")"
      cp -r "$dir" "$stage/$rel"
    done
}

pack() {
  local stage=$1 target=$2
  local vsix="$out/quornel-$target-$version.vsix"
  rm -f "$vsix"
  (cd "$stage" && "$vsce" package --target "$target" --out "$vsix" \
     --skip-license --allow-missing-repository --no-update-package-json >/dev/null)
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
  find "$windows" -maxdepth 1 -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname 'mime_database.reg' \) \
    -exec cp {} "$stage/bin/" \;
  if [ -d "$windows/locale" ]; then cp -r "$windows/locale" "$stage/locale"
  elif [ -d "$windows/../locale" ]; then cp -r "$windows/../locale" "$stage/locale"
  fi
  pack "$stage" win32-x64
fi
rm -rf "$out/stage"
