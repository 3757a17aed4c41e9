#!/usr/bin/env bash
# Builds a tree of the Japanese manual pages (Debian's manpages-ja): each
# page uncompressed once (those in UTF-8), then copied whole into
# copyNN/manX/ until the tree holds MIB MiB; and, when SUBSET is given, the
# first pages in that order up to TL_MIB MiB side by side in that folder.
# Left as it is when a finished one is there.
#   bench/ja_tree.sh MIB TREE [SUBSET TL_MIB]
set -euo pipefail
python3 - "$2" "$1" "${@:3}" <<'EOF'
import gzip, os, shutil, sys
tree, mib = sys.argv[1], int(sys.argv[2])
subset = sys.argv[3] if len(sys.argv) > 3 else None
tl_mib = float(sys.argv[4]) if len(sys.argv) > 4 else 0
want, tl_want = mib << 20, int(tl_mib * (1 << 20))
if all(os.path.exists(os.path.join(folder, '.complete')) for folder in (tree, subset) if folder):
    sys.exit(0)
shutil.rmtree(tree, ignore_errors=True)
if subset:
    shutil.rmtree(subset, ignore_errors=True)
pages = []
for root, _, names in os.walk('/usr/share/man/ja'):
    for name in names:
        if name.endswith('.gz'):
            path = os.path.join(root, name)
            data = gzip.open(path).read()
            try:
                data.decode('utf-8')
            except UnicodeDecodeError:
                continue
            pages.append((os.path.relpath(root, '/usr/share/man/ja'), name[:-3] + '.txt', data))
if not pages:
    sys.exit('no manual pages under /usr/share/man/ja')
pages.sort()
written = tl_written = copy = 0
if subset:
    os.makedirs(subset)
while written < want:
    for folder, name, data in pages:
        if written >= want:
            break
        out = os.path.join(tree, f'copy{copy:02}', folder)
        os.makedirs(out, exist_ok=True)
        open(os.path.join(out, name), 'wb').write(data)
        written += len(data)
        if subset and tl_written < tl_want:
            flat = f'copy{copy:02}-{folder.replace(os.sep, "-")}-{name}'
            open(os.path.join(subset, flat), 'wb').write(data)
            tl_written += len(data)
    copy += 1
for folder in (tree, subset):
    if folder:
        open(os.path.join(folder, '.complete'), 'w').close()
EOF
