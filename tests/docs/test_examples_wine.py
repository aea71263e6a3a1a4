"""The documents' examples for Windows, tried under Wine as a user types
them into cmd: in a prefix of its own whose drives are the fixture's (C:
the prefix's own, S: the program, T: the test's tree), with the program's
folder on PATH as README.txt says. A line is typed into cmd as it stands:
it is read from a batch file."""

import os
import shutil
import sys

import pytest

import extract
from test_examples import check_files, check_output

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "win"))
import wine as winelib  # noqa: E402

WINE = [e for e in extract.listed_examples() if e.run in ("wine", "wine-null")]


@pytest.fixture(scope="module")
def wine():
    yield from winelib.prefix()


@pytest.fixture
def tree(wine):
    """T: the test's tree, and a folder of its own on the prefix's C:."""
    on_c = os.path.join(wine.drive_c, "vesko-docs")
    programs = os.path.join(wine.drive_c, "Program Files", "vesko-docs")
    with winelib.fixture_tree(wine) as t:
        t.files({"notes.txt": 3, "docs/readme.txt": 4, "top.tmp": 1, "sub/x.tmp": 1, "sub/y.txt": 2,
                 "sub/tool.c": 5})
        os.makedirs(os.path.join(on_c, "deep"))
        os.makedirs(programs)
        for path in (os.path.join(on_c, "notes.txt"), os.path.join(on_c, "deep", "app.log"),
                     os.path.join(programs, "docs-tool.exe")):
            with open(path, "wb") as f:
                f.write(b"x")
        yield t
        shutil.rmtree(on_c, ignore_errors=True)
        shutil.rmtree(programs, ignore_errors=True)


def environment(example):
    # WINEPATH puts the program's folder (S:\) in front of Windows' PATH.
    env = {"WINEPATH": "S:\\"}
    for assignment in example.many("env"):
        name, _, value = assignment.partition("=")
        env[name] = value
    return env


@pytest.mark.parametrize("example", WINE, ids=[repr(e) for e in WINE])
def test_windows_example(example, wine, tree):
    cwd = tree.path(example.one("cwd", ""))
    if example.run == "wine-null":
        # The PowerShell line: vesko.exe's part as written, and the split at
        # the NULs that -split "`0" -ne '' makes.
        command = example.line[1:example.line.index(" | Out-String")].split()
        status, out, err = wine.run_raw(["wine", os.path.join(wine.helpers, command[0])] + command[1:],
                                        cwd, environment(example))
        assert out.endswith(b"\0"), (status, out, err)
        output = "\n".join(name.decode("utf-8") for name in out.split(b"\0") if name)
        screen = err.decode("utf-8", "replace")
    else:
        # The line as typed at cmd's prompt: from a batch file, which cmd
        # reads as it stands (a Unix argument would be quoted on its way).
        script = wine.batch("example.cmd", "@echo off\n" + example.line + "\n")
        status, out, err = wine.run_raw(["wine", "cmd", "/c", script], cwd, environment(example))
        output = out.decode("utf-8", "replace").replace("\r\n", "\n")
        screen = err.decode("utf-8", "replace").replace("\r\n", "\n")
    check_output(example, output.replace("@VERSION@", extract.version()), screen)
    if example.one("exit") is not None:
        assert status == int(example.one("exit")), "%s ended with %s:\n%s\n%s" % (example, status, output, screen)
    check_files(example, tree.root)
