"""Writes the generated files of a table generator, or checks that the committed ones are current;
reads the tab-separated data files they share.

Shared by the generators under tables/: each builds its files in memory, then hands them here.
Standard library only.
"""

import os
import sys


def write_or_check(files, out_dir, check, program, command, encoding="ascii"):
    """Compares each of `files` ({name: text}) with the file of that name in `out_dir`.

    With `check`, says on standard error which are stale; otherwise rewrites those. Returns the
    names of the stale files either way.
    """
    stale = []
    for name, text in files.items():
        target = os.path.join(out_dir, name)
        try:
            with open(target, encoding=encoding, newline="") as f:
                current = f.read()
        except OSError:
            current = None
        if current == text:
            continue
        stale.append(name)
        if check:
            print(f"{program}: {name} is stale; run {command}", file=sys.stderr)
        else:
            with open(target, "w", encoding=encoding, newline="") as f:
                f.write(text)
    return stale


def finish(files, out_dir, check, program, command, encoding="ascii"):
    """write_or_check, then the exit status the generators share: with `check`, 1 when a file is
    stale, else 0; without it, each file rewritten is named on standard output and the status is 0.
    """
    stale = write_or_check(files, out_dir, check, program, command, encoding)
    if check:
        return 1 if stale else 0
    for name in stale:
        print(f"wrote {name}")
    return 0


class DataError(ValueError):
    """A data file that does not have the shape its reader expects."""


def tab_rows(path, width):
    """Yields (line number, fields) for each line of the tab-separated UTF-8 file at `path` that is
    neither empty nor a comment (#); a line of another number of fields raises DataError."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != width:
                raise DataError(f"{path}:{number}: expected {width} tab-separated fields")
            yield number, fields
