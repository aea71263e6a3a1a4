"""vesko.exe searches the name as typed under the one case rule, and counts
a name's length as Windows does, in UTF-16 units. The prefix's only drives
are S: (the helpers) and T: (the fixture tree)."""

import pytest

from harness import files_in

REFUSED = "File name longer than any name can be: "


def test_upper_case_never_deletes_a_file_that_was_not_named(wine, tree):
    tree.file("kirmizi.txt", size=1)
    tree.file("kırmızı.txt", size=2)
    tree.finish()
    status, out, err = wine.run(["t:\\kırmızı.txt", "/U", "/DY"], tree.root)
    assert status == 0, (out, err)
    lines = out.decode("utf-8").splitlines()
    assert lines[0] == "Searching for KIRMIZI.TXT in t:\\", lines
    assert lines[-1] == "1 file(s) deleted for 2 total byte(s)", lines
    assert files_in(tree.root) == {"kirmizi.txt"}


def test_a_capital_sharp_s_finds_itself(wine, tree):
    tree.file("STRAẞE.txt", size=1)
    tree.file("other.txt", size=2)
    tree.finish()
    for typed in ["t:\\STRAẞE.txt", "t:\\straße*"]:
        status, out, err = wine.run([typed, "/N"], tree.root)
        assert status == 0, (out, err)
        assert out.decode("utf-8").splitlines()[2:-2] == ["t:\\STRAẞE.txt"], typed


@pytest.mark.parametrize("typed, refused", [
    ("a" * 255, False),
    ("a" * 256, True),                  # refused at 256 units, not at 766 bytes
    ("日" * 255, False),                # 765 bytes, 255 units
    ("日" * 256, True),
    ("😀" * 127 + "a", False),          # two units each
    ("😀" * 128, True),
    ("*" + "a" * 255, False),           # wildcards do not count
    ("?" * 300, False),
    ("sub\\" + "a" * 256 + "\\*.txt", True),  # a directory level
])
def test_a_name_is_measured_in_utf16_units(wine, tree, typed, refused):
    tree.file("x.txt", size=1)
    tree.finish()
    status, out, err = wine.run(["t:\\" + typed], tree.root)
    text = (out + err).decode("utf-8", "replace")
    assert status == (1 if refused else 0), text[-400:]
    assert (REFUSED in text) == refused, text[-400:]
    if not refused:
        assert "file(s) found" in text
