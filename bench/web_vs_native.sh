#!/usr/bin/env bash
# The WebAssembly build against the native command line, in one run, each
# row with its target:
# - in node, check (default rules) and apply("nfc") on 40 MiB of Japanese
#   text (the manual pages, as bench/host_vs_peers.sh uses), against
#   `quornel check` and `quornel run nfc` on the same file: within 3x;
# - the page (quornel.html) ready, its WebAssembly compiled and
#   instantiated, in headless Chromium: within 300 ms;
# - quornel.html: at most 4 MB.
# Times are the best of three runs, each in a fresh process: the whole
# native command; in node, loading the module and the call on the text.
#   bench/web_vs_native.sh [MiB]   (40 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-40}
export NODE_PATH=/usr/share/nodejs

cmake --preset default >/dev/null
cmake --build build/default --target quornel Quornel >/dev/null
cmake --preset web >/dev/null
cmake --build build/web >/dev/null
quornel=$PWD/build/default/host/quornel
package=$PWD/build/web/web/package
page=$PWD/build/web/web/page/quornel.html

work=build/webbench
mkdir -p "$work"
text=$work/ja-${mib}MiB.txt
[ -s "$text" ] || bench/ja_corpus.sh "$mib" "$text"

# Seconds of the best of three runs of a command.
best_of_three() {
  python3 - "$@" <<'EOF'
import subprocess, sys, time
best = None
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"{best:.4f}")
EOF
}

native_check=$(QUORNEL_ACP=932 best_of_three "$quornel" check --no-config "$text")
native_nfc=$(QUORNEL_ACP=932 best_of_three "$quornel" run --no-progress nfc "$text")

# Each node job in a fresh process, as each native one is: the text is
# read and made a string first (what a program in JavaScript holds), then
# the clock runs while the module is loaded and the call made, the rules'
# and tables' making included. Prints seconds, and the findings.
node_job() {
  node --max-old-space-size=8192 - "$package" "$text" "$1" <<'EOF'
const [packageDir, file, job] = process.argv.slice(2);
const { readFileSync } = await import("node:fs");
const text = new TextDecoder().decode(readFileSync(file));
const start = performance.now();
const { load } = await import(`${packageDir}/quornel.mjs`);
const q = await load();
let findings = 0;
if (job === "check") findings = q.check(text).length;
else q.apply("nfc", text);
console.log(`${((performance.now() - start) / 1000).toFixed(4)} ${findings}`);
EOF
}
best_node() {
  local best="" line
  for _ in 1 2 3; do
    line=$(node_job "$1")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)" \
        "${line% *}" "${best% *}"; then
      best=$line
    fi
  done
  echo "$best"
}
read -r node_check findings <<<"$(best_node check)"
read -r node_nfc _ <<<"$(best_node nfc)"


# The page: the time from navigation to window.quornel, as the page
# records it, best of three loads.
ready_ms=$(/usr/bin/python3 - "$page" <<'EOF'
import pathlib, sys, tempfile, time
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("n/a")
    sys.exit(0)
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={tempfile.mkdtemp()}"):
    options.add_argument(flag)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    best = None
    for _ in range(3):
        driver.get(pathlib.Path(sys.argv[1]).resolve().as_uri())
        ready = None
        for _ in range(200):
            ready = driver.execute_script("return window.quornelReadyMs ?? null")
            if ready is not None:
                break
            time.sleep(0.05)
        if ready is not None:
            best = ready if best is None else min(best, ready)
    print("n/a" if best is None else f"{best:.0f}")
finally:
    driver.quit()
EOF
)
page_bytes=$(stat -c %s "$page" 2>/dev/null || echo 0)

echo "Text: $text, $(stat -c %s "$text") bytes; $findings findings by the default rules"
echo "node $(node --version), $(/usr/bin/chromium --version 2>/dev/null | head -1)"
python3 - "$native_check" "$node_check" "$native_nfc" "$node_nfc" "$ready_ms" "$page_bytes" <<'EOF'
import sys
native_check, node_check, native_nfc, node_nfc = map(float, sys.argv[1:5])
ready, size = sys.argv[5], int(sys.argv[6])
def row(name, native, web):
    ratio = web / native
    print(f"{name:26} {native:9.3f} {web:9.3f} {ratio:6.2f}x  <= 3x: {'met' if ratio <= 3 else 'MISSED'}")
print(f"{'':26} {'native s':>9} {'node s':>9} {'ratio':>7}  target")
row("check (default rules)", native_check, node_check)
row('apply("nfc") / run nfc', native_nfc, node_nfc)
if ready == "n/a":
    print("page ready                 n/a (no selenium or no page)")
else:
    print(f"{'page ready':26} {float(ready):9.0f} ms{'':12} <= 300 ms: {'met' if float(ready) <= 300 else 'MISSED'}")
print(f"{'quornel.html':26} {size / 1e6:9.2f} MB{'':12} <= 4 MB: {'met' if size <= 4_000_000 else 'MISSED'}")
EOF
