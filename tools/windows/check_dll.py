#!/usr/bin/env python3
"""Static checks of a built Quornel.dll, from binutils' objdump:
the machine, the plain export "filPlugin", how filPlugin returns (a 32-bit
stdcall function removes its 4-byte argument: "ret $0x4"), and that the DLL
imports from nothing but the system's own DLLs.

    check_dll.py OBJDUMP Quornel.dll [i386|x86-64]
"""
import re
import subprocess
import sys

# What a plain Windows installation carries; msvcrt.dll is the system's C
# runtime, which mingw-w64's own runtime calls.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll", "msvcrt.dll",
               "shell32.dll", "ole32.dll"}


def main():
    objdump, dll, machine = sys.argv[1], sys.argv[2], sys.argv[3]
    headers = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    failures = []

    fmt = re.search(r"file format (\S+)", headers).group(1)
    want_fmt = {"i386": "pei-i386", "x86-64": "pei-x86-64"}[machine]
    print(f"format: {fmt}")
    if fmt != want_fmt:
        failures.append(f"file format {fmt}, wanted {want_fmt}")

    image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
    rvas = {int(m.group(1)): int(m.group(2), 16)
            for m in re.finditer(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\]\s+([0-9a-f]+) Export RVA", headers, re.M)}
    names = {m.group(2): int(m.group(1))
             for m in re.finditer(r"^\s*\[\s*(\d+)\] (\S+)$",
                                  headers.split("[Ordinal/Name Pointer] Table", 1)[-1], re.M)}
    decorated = sorted(n for n in names if n.startswith(("filPlugin@", "_filPlugin")))
    print(f"exports: {len(names)} names; filPlugin: {'filPlugin' in names}; decorated forms: {decorated or 'none'}")
    if "filPlugin" not in names:
        failures.append('no export named "filPlugin"')
    if decorated:
        failures.append(f"decorated entry names exported: {decorated}")

    if "filPlugin" in names:
        start = image_base + rvas[names["filPlugin"]]
        code = subprocess.run([objdump, "-d", f"--start-address={start:#x}", f"--stop-address={start + 4096:#x}", dll],
                              check=True, capture_output=True, text=True).stdout
        ret = re.search(r"^\s*[0-9a-f]+:\s+(?:[0-9a-f]{2} )+\s*(ret[lq]?\b.*)$", code, re.M)
        returned = ret.group(1).strip() if ret else "(no ret found)"
        want_ret = "ret    $0x4" if machine == "i386" else "ret"
        print(f"filPlugin at {start:#x} returns with: {returned}")
        if re.sub(r"\s+", " ", returned.replace("retl", "ret").replace("retq", "ret")) != \
                re.sub(r"\s+", " ", want_ret):
            failures.append(f"filPlugin returns with '{returned}', wanted '{want_ret}'")

    imports = sorted(set(re.findall(r"DLL Name: (\S+)", headers)), key=str.lower)
    print(f"imports: {', '.join(imports)}")
    foreign = [d for d in imports if d.lower() not in SYSTEM_DLLS]
    if foreign:
        failures.append(f"imports from DLLs that are not the system's: {foreign}")

    for failure in failures:
        print(f"FAIL: {failure}")
    print("static check:", "passed" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
