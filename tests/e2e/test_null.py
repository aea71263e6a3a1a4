"""--null: only the matches' paths, each ended by a NUL byte, for a
program to read (xargs -0); no header, no empty lines, no summary, and no
question or pause, since no person reads them."""

import os
import subprocess

import pytest

import harness

@pytest.fixture
def named(tree):
    tree.file("src/main.c", size=3)
    tree.file("src/lib/util.c", size=5)
    tree.file("src/new\nline.c", size=7)
    tree.file("Docs/Read Me.c", size=1, mode=0o444)
    tree.dir("src/dir.c")
    tree.file("top.c")
    tree.file("other.txt")
    tree.finish()
    return tree


def names_of(data):
    assert data == b"" or data.endswith(b"\0"), data
    return data.split(b"\0")[:-1]


def host_paths_of_names_only(plain, root, args):
    """The /N listing of the same run, as host paths."""
    run = plain(["/N"] + args, root)
    assert run.exit_status == 0
    # Split at CR LF only: /N leaves a name's own line feed in its line.
    lines = run.stdout[:-2].split(b"\r\n")
    body = lines[lines.index(b"") + 1:-2]
    return [root.encode() + line.replace(b"\\", b"/") for line in body]


@pytest.mark.parametrize("extra", [[], ["/F"], ["/Z"], ["/K"], ["/U"], ["/F", "/U"]])
def test_null_gives_the_paths_of_names_only_and_nothing_else(plain, named, extra):
    run = plain(["--null", "*.c"] + extra, named.root)
    assert run.exit_status == 0, run.stderr
    names = names_of(run.stdout)
    if "/U" in extra:
        # The host path as the host spells it, whatever the display's case.
        expected = host_paths_of_names_only(plain, named.root, ["*.c"] + [e for e in extra if e != "/U"])
    else:
        expected = host_paths_of_names_only(plain, named.root, ["*.c"] + extra)
    assert names == expected
    if extra == []:
        assert sorted(names) == sorted(named.path(p).encode() for p in (
            "src/main.c", "src/lib/util.c", "src/new\nline.c", "Docs/Read Me.c", "top.c"))
    assert b"Searching" not in run.stdout and b"file(s)" not in run.stdout


def test_null_names_reach_xargs_whole(plain, named, vesko_bin):
    env = harness.make_env(named.root)
    proc = subprocess.run("%s --null '*.c' | xargs -0 ls -d --" % vesko_bin, shell=True, cwd=named.root,
                          env=env, capture_output=True, timeout=30, start_new_session=True)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.count(b"\n") == 6  # five names, one of them holding a line feed


def test_null_with_path_and_all_drives(plain, named):
    bin_dir = named.dir("bin")
    named.file("bin/tool.c")
    run = plain(["--null", "/P", "*.c"], named.root, PATH=bin_dir)
    assert run.exit_status == 0
    assert names_of(run.stdout) == [named.path("bin/tool.c").encode()]
    run = plain(["/A", "--null", "top.c"], named.root)
    assert run.exit_status == 0
    assert names_of(run.stdout) == [named.path("top.c").encode()]


@pytest.mark.parametrize("option, reason", [
    ("/B", b"which cannot answer or page: /B"), ("/CD", b"which cannot answer or page: /CD"),
    ("/D", b"which cannot answer or page: /D"), ("/DY", b"which cannot answer or page: /DY"),
    ("/L", b"to standard output, not to VESKO.LOG: /L"), ("-d", b"which cannot answer or page: /D")])
def test_null_refuses_questions_pauses_and_the_log(plain, named, option, reason):
    run = plain(["--null", "*.c", option], named.root)
    assert run.exit_status == 1
    assert run.stdout == b""
    assert reason + b" cannot be used with it" in run.stderr, run.stderr
    assert os.path.exists(named.path("src/main.c"))
    assert not os.path.exists(named.path("VESKO.LOG"))


def test_null_counts_on_the_command_line_only(plain, named):
    # In the variable it is no option at all; a pause from there is refused.
    run = plain(["*.c", "/N"], named.root, VESKO="--null")
    assert run.exit_status == 0 and b"\0" not in run.stdout
    run = plain(["--null", "*.c"], named.root, VESKO="/B")
    assert run.exit_status == 1 and run.stdout == b""
    run = plain(["--null", "/I", "*.c"], named.root, VESKO="/B")
    assert run.exit_status == 0 and len(names_of(run.stdout)) == 5
