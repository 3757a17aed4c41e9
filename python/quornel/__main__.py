"""``python -m quornel``: the quornel command (see quornel._command)."""

import sys

from quornel._command import main

if __name__ == "__main__":
    sys.exit(main())
