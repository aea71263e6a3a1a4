"""vesko.exe tells a typed name that leads nowhere, as the Linux program
does: a missing folder, a drive letter with no drive, a share that does not
answer, each one line after the summary; a folder that exists but holds no
match gets none. The invalid-option screen points at /?."""

import pytest


def small_tree(tree):
    tree.file("docs/a.txt", size=2)
    tree.dir("empty")
    return tree.finish()


@pytest.mark.parametrize("args, told", [
    (["T:\\nope\\*.txt"], ["Not searched: T:\\nope\\ (no such directory)"]),
    (["Q:\\PROJECTS\\*.H"], ["Not searched: Q: (no drive mapped)"]),
    (["\\\\nosuchserver\\share\\*.txt"], ["Not searched: \\\\nosuchserver\\share\\ (no such directory)"]),
    (["T:\\empty\\*.txt", "T:\\docs\\*.zz"], []),
])
def test_a_name_that_leads_nowhere_is_told(wine, tree, args, told):
    small_tree(tree)
    status, out, err = wine.run(args, tree.root)
    assert status == 0, err
    text = err.decode("utf-8", "replace").replace("\r\n", "\n")
    assert [line.strip() for line in text.split("\n") if line.startswith("Not searched")] == told, text
    assert b"Not searched" not in out
    assert out.endswith(b"0 file(s) found occupying 0 byte(s)\r\n"), out


def test_an_invalid_option_points_at_help(wine, tree):
    status, out, err = wine.run(["/x"], tree.root)
    assert status == 1
    lines = err.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
    at = lines.index("Invalid Option : /X")
    assert lines[at + 1] == "vesko /? lists the options.", lines


def test_help_says_where_a_bare_name_is_searched(wine, tree):
    status, out, _ = wine.run(["/?"], tree.root)
    assert status == 0
    text = out.decode().replace("\r\n", "\n")
    assert "A name without a directory searches the whole current drive from its root;" in text


def test_a_path_typed_as_an_option_gets_the_form_cmd_passes(wine, tree):
    tree.file("usr/include/x.h", size=1)
    tree.finish()
    status, _, err = wine.run(["/usr/include/*.h"], tree.root)
    assert status == 1
    lines = err.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
    at = lines.index("Invalid Option : /USR/INCLUDE/*.H")
    assert lines[at + 1:at + 3] == ["To search that path, write \\usr\\include\\*.h",
                                    "vesko /? lists the options."], lines
    # Typed as the hint says, from the tree's drive, it finds the file.
    status, out, _ = wine.run(["\\usr\\include\\*.h", "/N"], tree.root)
    assert status == 0
    assert b"\\usr\\include\\x.h" in out.lower(), out
