"""What Windows users type for help and scripts: /? and --help write the
usage screen to standard output, --version the version, and --null the
matching paths each ended by a NUL."""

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
    assert (status, out) == (0, b"VESKO 3.1\r\n")
