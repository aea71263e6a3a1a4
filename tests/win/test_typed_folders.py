"""vesko.exe finds a typed folder as the file system names it: a directory
typed with trailing blanks or dots is searched whole, a file whose name
ends in a dot or a blank is deleted as itself, case twins (which Wine's
drives can hold) are each searched in their own spelling, and the PATH
scope searches each folder once. The prefix's only drives are S: (the
helpers) and T: (the fixture tree); every deleting run reads the tree back."""

import pytest

from harness import files_in


def report(out):
    return out.decode("utf-8").splitlines()


@pytest.mark.parametrize("typed", ["T:\\logs \\", "T:\\logs.\\", "T:\\logs. .\\", "T:\\LOGS \\"])
def test_a_typed_directory_ending_in_blanks_or_dots_is_searched_whole(wine, tree, typed):
    tree.files({"logs/b.txt": 1, "logs/sub/c.txt": 2, "logs/sub/keep.log": 4, "other/d.txt": 8})
    status, out, err = wine.run([typed + "*.txt", "/N"], tree.root)
    assert status == 0, err
    lines = report(out)
    assert lines[0] == "Searching for *.txt in " + typed
    assert sorted(lines[2:-2]) == ["t:\\logs\\b.txt", "t:\\logs\\sub\\c.txt"]
    status, out, err = wine.run([typed + "*.txt", "/DY"], tree.root)
    assert status == 0, err
    assert report(out)[-1] == "2 file(s) deleted for 3 total byte(s)"
    assert files_in(tree.root) == {"logs/sub/keep.log", "other/d.txt"}


def test_names_ending_in_a_dot_or_a_blank_are_deleted_as_themselves(wine, tree):
    tree.files({"d/t1.": 1, "d/t1": 2, "d/t2 ": 4, "d/t3.": 16, "d/other.txt": 32})
    status, out, err = wine.run(["T:\\d\\t2 ", "/DY"], tree.root)
    assert status == 0, (out, err)
    assert report(out)[-1] == "1 file(s) deleted for 4 total byte(s)"
    assert files_in(tree.root) == {"d/t1.", "d/t1", "d/t3.", "d/other.txt"}
    # "t1." searches t1.* (DOS's rule): t1 and t1. both go, each itself.
    status, out, err = wine.run(["T:\\d\\t1.", "/DY"], tree.root)
    assert status == 0, (out, err)
    assert report(out)[-1] == "2 file(s) deleted for 3 total byte(s)"
    assert files_in(tree.root) == {"d/t3.", "d/other.txt"}
    # Without a twin.
    status, out, err = wine.run(["T:\\d\\t3*", "/DY"], tree.root)
    assert status == 0, (out, err)
    assert report(out)[-1] == "1 file(s) deleted for 16 total byte(s)"
    assert files_in(tree.root) == {"d/other.txt"}


def test_case_twins_are_each_searched_in_their_own_spelling(wine, tree):
    tree.files({"Foo/Upper.tmp": 1, "Foo/keep.txt": 2, "foo/lower.tmp": 4, "food/no.tmp": 8})
    status, out, err = wine.run(["T:\\FOO\\*.tmp", "/N"], tree.root)
    assert status == 0, err
    lines = report(out)
    assert lines[0] == "Searching for *.tmp in T:\\FOO\\"
    assert sorted(lines[2:-2]) == ["t:\\Foo\\Upper.tmp", "t:\\foo\\lower.tmp"]
    status, out, err = wine.run(["T:\\FOO\\*.tmp", "/DY"], tree.root)
    assert status == 0, err
    assert report(out)[-1] == "2 file(s) deleted for 5 total byte(s)"
    assert files_in(tree.root) == {"Foo/keep.txt", "food/no.tmp"}


def test_path_lists_each_folder_once(wine, tree):
    tree.files({"bin/tool.exe": 3, "util/tool.exe": 5})
    status, out, err = wine.at_prompt("path_once.cmd", "set PATH=T:\\bin;T:\\util;T:\\BIN;T:\\bin\\;T:\\nowhere\n"
                                      "S:\\vesko.exe tool /P /N\n", tree.root)
    lines = report(out)
    assert "code=0" in lines, (out, err)
    start = lines.index("Searching for tool.* in the PATH environment variable")
    assert lines[start + 2:start + 4] == ["t:\\bin\\tool.exe", "t:\\util\\tool.exe"], lines
    assert lines[start + 5] == "2 file(s) found occupying 8 byte(s)", lines
