"""What Windows users type for help and scripts: /? and --help write the
usage screen to standard output, --version the version, and --null the
matching paths each ended by a NUL."""

import os

import pytest


@pytest.mark.parametrize("word", ["/?", "--help"])
def test_help_on_standard_output(wine, tree, word):
    status, out, err = wine.run([word], tree.root)
    assert status == 0, err
    text = out.decode()
    assert "Command Syntax:" in text and "/Z   :  Search for Set Archive Bit" in text
    assert "--null" in text and "-split" in text
    assert "Invalid Option" not in text + err.decode()


def test_version(wine, tree):
    status, out, _ = wine.run(["--version"], tree.root)
    assert (status, out) == (0, b"VESKO 3.2\r\n")


def test_null_gives_the_names_only_paths(wine, tree):
    tree.file("src/main.c", size=3)
    tree.file("src/lib/util.c", size=5)
    tree.file("top.c")
    tree.file("other.txt")
    tree.finish()
    status, listed, _ = wine.run(["/N", "T:\\*.c"], tree.root)
    assert status == 0
    lines = listed.split(b"\r\n")
    expected = lines[lines.index(b"") + 1:-3]
    status, out, err = wine.run(["--null", "T:\\*.c"], tree.root)
    assert status == 0, err
    assert out.endswith(b"\0")
    assert out.split(b"\0")[:-1] == expected
    assert len(expected) == 3 and b"Searching" not in out


def test_null_refuses_a_question(wine, tree):
    tree.file("a.c")
    tree.finish()
    status, out, _ = wine.run(["--null", "/D", "T:\\*.c"], tree.root)
    assert (status, out) == (1, b"")
    assert os.path.exists(tree.path("a.c"))
