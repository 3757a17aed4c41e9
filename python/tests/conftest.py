"""The package's tests run against the installed wheel, never the source
tree: the source folder holds no compiled module, so an import from it
fails rather than passing by accident."""

import os
import shutil
import subprocess

import pytest

import quornel

_SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if os.path.abspath(quornel.__file__).startswith(_SOURCE + os.sep):
    raise RuntimeError(f"quornel was imported from the source tree ({quornel.__file__}), not an installed wheel")


def _quornel_program():
    return os.environ.get("QUORNEL_EXE") or shutil.which("quornel")


@pytest.fixture(scope="session")
def quornel_program():
    """The command-line program of the same build, for comparisons; the
    tests that need it are skipped without it."""
    program = _quornel_program()
    if not program:
        pytest.skip("no quornel program (set QUORNEL_EXE)")
    return program


@pytest.fixture(scope="session")
def run_quornel(quornel_program):
    def run(args, data: bytes) -> subprocess.CompletedProcess:
        env = dict(os.environ, QUORNEL_ACP="932")
        return subprocess.run([quornel_program, *args], input=data, capture_output=True, env=env, check=False)

    return run
