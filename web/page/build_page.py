#!/usr/bin/env python3
"""Writes quornel.html: the page with its style, its script, the package's two
modules and the WebAssembly module all inside, so that it works opened from
disk and asks the network for nothing.

    python3 build_page.py --package build/web/web/package --out quornel.html
"""
import argparse
import base64
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# No request may leave the page: nothing is fetched, not even data: URLs.
# 'wasm-unsafe-eval' lets Chromium compile the module from the bytes it is
# given; a download through a blob: link is a navigation, which no directive
# here governs.
CSP = ("default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; "
       "style-src 'unsafe-inline'; img-src data: blob:; connect-src 'none'; "
       "base-uri 'none'; form-action 'none'")

CORE_EXPORT = "export default createQuornelCore;"
CORE_IMPORT = 'import createQuornelCore from "./quornel-core.mjs";'


class BuildError(Exception):
    pass


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def core_script(text):
    lines = text.splitlines()
    kept = [line for line in lines if line.strip() != CORE_EXPORT]
    if len(kept) != len(lines) - 1:
        raise BuildError(f"quornel-core.mjs: expected the line {CORE_EXPORT!r} once")
    return "\n".join(kept)


def interface_script(text):
    lines = text.splitlines()
    if not lines or lines[0].strip() != CORE_IMPORT:
        raise BuildError(f"quornel.mjs: expected the first line {CORE_IMPORT!r}")
    out = []
    for line in lines[1:]:
        # "export { a, b };" only names what is declared anyway.
        if re.fullmatch(r"\s*export\s*\{[^}]*\}\s*;?\s*", line):
            continue
        out.append(re.sub(r"^export\s+(default\s+)?(?=(async\s+)?function\b|const\b|let\b|var\b|class\b)", "", line))
    script = "\n".join(out)
    left = re.search(r"^\s*(export|import)\b(?!\s*\()(?!\.meta)", script, re.MULTILINE)
    if left:
        line = script.count("\n", 0, left.start()) + 2
        raise BuildError(f"quornel.mjs:{line}: an import or export the page cannot inline")
    return script


def inline_js(text):
    # Inside <script>, "</script" ends the element and "<!--" changes how the
    # rest is parsed; both can only stand in strings or regular expressions,
    # where "<\/" and "<\!" read the same.
    return re.sub(r"</(script)", r"<\\/\1", text, flags=re.IGNORECASE).replace("<!--", "<\\!--")


def build(package, out):
    template = read(os.path.join(HERE, "page.html"))
    parts = {
        "csp": CSP,
        "style": read(os.path.join(HERE, "page.css")),
        "script": inline_js("\n".join([
            core_script(read(os.path.join(package, "quornel-core.mjs"))),
            interface_script(read(os.path.join(package, "quornel.mjs"))),
            read(os.path.join(HERE, "page.js")),
        ])),
    }
    with open(os.path.join(package, "quornel.wasm"), "rb") as f:
        parts["wasm"] = base64.b64encode(f.read()).decode("ascii")

    # One pass, so nothing inserted is read as a placeholder again.
    seen = set()

    def fill(m):
        seen.add(m.group(1))
        return parts[m.group(1)]

    page = re.sub(r"\{\{(\w+)\}\}", fill, template)
    if seen != set(parts):
        raise BuildError(f"page.html: placeholders {sorted(set(parts) - seen)} missing")

    # Written beside the target and renamed, so a failed build leaves the old page.
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".quornel-", suffix=".html")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(page)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        os.replace(tmp, out)
    except BaseException:
        os.unlink(tmp)
        raise


def main():
    parser = argparse.ArgumentParser(description="Write the one-file Quornel page.")
    parser.add_argument("--package", required=True, help="folder with quornel-core.mjs, quornel.mjs and quornel.wasm")
    parser.add_argument("--out", required=True, help="the page to write (quornel.html)")
    args = parser.parse_args()
    try:
        build(args.package, args.out)
    except (OSError, BuildError) as e:
        print(f"build_page.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
