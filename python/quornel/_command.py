"""The ``quornel`` command, as the package installs it (a console script) and
as ``python -m quornel`` runs it: the command-line program the wheel carries
in ``quornel/_bin``, run with the same arguments, standard streams and exit
status. On POSIX it takes this process's place; elsewhere it runs as a child
whose exit status becomes this one's."""

from __future__ import annotations

import os
import subprocess
import sys

PROGRAM = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "_bin", "quornel.exe" if os.name == "nt" else "quornel"
)


def main() -> int:
    args = [PROGRAM, *sys.argv[1:]]
    # The environment as the user gave it. Importing the package pointed the
    # process's own at the package's MIME database and code page 932 for the
    # module (QUORNEL_MIME_DATABASE, QUORNEL_ACP); os.environ, read when
    # Python started, has not seen that, and the program finds its own.
    env = dict(os.environ)
    try:
        if os.name == "posix":
            os.execve(PROGRAM, args, env)
        with subprocess.Popen(args, env=env) as process:
            while True:
                try:
                    return process.wait()
                except KeyboardInterrupt:
                    pass  # the program has the interrupt too, and ends as it decides
    except OSError as error:
        print(f"quornel: cannot run {PROGRAM}: {error.strerror or error}", file=sys.stderr)
        return 127 if isinstance(error, FileNotFoundError) else 126
