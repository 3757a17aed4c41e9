"""The quornel command the wheel installs: the console script in the
environment's scripts folder, ``python -m quornel``, and the way taken where
a process cannot exec, each running the program the package carries with
its plug-in, MIME database, catalogues and sample found from where it lies."""

import os
import re
import shutil
import subprocess
import sys
import sysconfig

import pytest

import quornel
from quornel import _command

SCRIPT = os.path.join(sysconfig.get_path("scripts"), "quornel")
PACKAGE = os.path.realpath(os.path.dirname(quornel.__file__))
# Where exec is not to be had, the program runs as a child process.
_WITHOUT_EXEC = (
    "import os, sys\n"
    "from quornel import _command\n"
    "os.name = 'no exec'\n"
    "sys.exit(_command.main())\n"
)
INVOCATIONS = {
    "script": [SCRIPT],
    "module": [sys.executable, "-m", "quornel"],
    "child": [sys.executable, "-c", _WITHOUT_EXEC],
}


def _environment(**settings):
    """This test's environment, less what would speak for the program: the
    settings importing quornel made in this process, and the locale."""
    env = {
        name: value
        for name, value in os.environ.items()
        if not name.startswith("QUORNEL_") and name not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")
    }
    env["LANG"] = "C.UTF-8"
    env.update(settings)
    return env


def _run(command, args, data=b"", cwd=None, **settings):
    return subprocess.run(
        [*command, *args], input=data, capture_output=True, env=_environment(**settings), cwd=cwd, check=False
    )


@pytest.fixture
def wave_dash(tmp_path):
    path = tmp_path / "wave.txt"
    path.write_text("a\u301Cb\n", encoding="utf-8")
    return str(path)


# args, standard input, environment, exit status, what standard output and
# standard error hold (standard error nothing where "")
CASES = {
    "version": (["--version"], b"", {}, 0, f"quornel {quornel.__version__}\nplug-in: ", ""),
    "check finds": (["check", "{file}"], b"", {}, 1, "wave.txt:1:2: shift_jis: \u301C U+301C", "1 finding"),
    "check in Japanese": (["check", "{file}"], b"", {"LANG": "ja_JP.UTF-8"}, 1, "U+301C", "指摘 1 件"),
    "run from stdin": (["run", "jisx0208"], "\u301Cです\n".encode(), {}, 0, "\uFF5Eです\n", ""),
    "run into shift_jis": (
        ["run", "jisx0208", "--output-encoding", "shift_jis"],
        "\u301Cです\n".encode(),
        {},
        0,
        b"\x81`\x82\xc5\x82\xb7\n",
        "",
    ),
    "demo": (["demo"], b"", {}, 0, f"Sample: {os.path.join(PACKAGE, 'samples', 'sample.txt')} (", ""),
    "usage error": (["--no-such-option"], b"", {}, 2, "", "unknown option --no-such-option"),
}


@pytest.mark.parametrize("invocation", INVOCATIONS)
@pytest.mark.parametrize("case", CASES)
def test_command_runs_the_program(invocation, case, wave_dash):
    args, data, settings, status, out, err = CASES[case]
    result = _run(INVOCATIONS[invocation], [a.replace("{file}", wave_dash) for a in args], data, **settings)
    assert result.returncode == status, result.stderr.decode(errors="replace")
    if isinstance(out, bytes):
        assert result.stdout == out
    else:
        assert out in result.stdout.decode()
    if err:
        assert err in result.stderr.decode()
    else:  # nothing to say: no warning of a database or plug-in not found
        assert result.stderr == b""


def test_program_needs_only_the_system_base_and_the_wheel(tmp_path):
    """What the program links is in the wheel (ICU, grafted by the repair)
    or in every Linux system's base (the C and C++ runtimes): a machine
    without ICU's or libgit2's packages runs it."""
    ldd = shutil.which("ldd")
    if ldd is None:
        pytest.skip("no ldd")
    listing = subprocess.run([ldd, _command.PROGRAM], capture_output=True, text=True, check=True).stdout
    assert "not found" not in listing, listing
    base = ("linux-vdso.so", "ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libpthread.so",
            "libdl.so", "librt.so")
    grafted = PACKAGE + ".libs"
    for line in listing.splitlines():
        name, _, where = line.strip().partition(" => ")
        path = os.path.realpath((where or name).split(" (")[0])
        inside = os.path.dirname(path) in (PACKAGE, grafted)
        assert inside or os.path.basename(name).startswith(base), line


def _libgit2_soname():
    with open(_command.PROGRAM, "rb") as program:
        found = re.search(rb"libgit2\.so\.[0-9][0-9.]*", program.read())
    assert found, "the program names no libgit2 to load"
    return found.group().decode()


@pytest.mark.parametrize("libgit2", ["as the machine has it", "missing"])
def test_check_of_a_folder_reads_git_ignore_rules_or_does_without(libgit2, tmp_path):
    """check walking a folder loads libgit2, which the wheel does not carry;
    where it cannot be loaded, it says so and checks what git ignores too."""
    git = shutil.which("git")
    if git is None:
        pytest.skip("no git")
    repo = tmp_path / "repo"
    subprocess.run([git, "init", "-q", str(repo)], check=True)
    (repo / ".gitignore").write_text("ignored.txt\n")
    (repo / "ignored.txt").write_text("a\u301Cb\n", encoding="utf-8")
    (repo / "kept.txt").write_text("plain\n")
    settings = {}
    if libgit2 == "missing":
        # An empty file of its name, found first, is no library.
        (tmp_path / "lib").mkdir()
        (tmp_path / "lib" / _libgit2_soname()).write_bytes(b"")
        settings["LD_LIBRARY_PATH"] = str(tmp_path / "lib")
    result = _run([SCRIPT], ["check", "."], cwd=repo, **settings)
    err = result.stderr.decode()
    if libgit2 == "missing":
        assert result.returncode == 1, err
        assert "ignored.txt:1:2:" in result.stdout.decode()
        assert f"{_libgit2_soname()} could not be loaded" in err
    elif "could not be loaded" in err:
        pytest.skip(f"libgit2 is not on this machine: {err.strip()}")
    else:
        assert result.returncode == 0, err
        assert result.stdout == b""
        assert "1 ignored by git" in err
