"""A typed folder is found as the host holds it: each level looked up by
the case rule, case twins each searched as a scope of their own and shown
in their own spelling, and the PATH scope read as the shell reads PATH,
each folder once. The runs are in a pseudo-terminal, drive C: mapped to the
test's own tree; every deleting run reads the tree back afterwards."""

import os

import pytest

from harness import files_in, report_lines

DELETED = "----> File Deleted"


def utf8_lines(data):
    return [line.encode("latin-1").decode() for line in report_lines(data)]


def finished(run):
    assert run.wait_exit() == 0, run.text()
    return utf8_lines(run.stdout())


@pytest.mark.parametrize("on_disk, typed", [
    ("Ärger", "C:\\ärger\\"),
    ("CAFÉ", "C:\\café\\"),
    ("ΣΟΦΙΑ", "C:\\σοφια\\"),
    ("straße", "C:\\STRASSE\\"),  # no full folding: ß is not "ss"
])
def test_a_typed_folder_is_found_by_the_case_rule(term, tree, on_disk, typed):
    tree.file(on_disk + "/in.txt", size=3)
    tree.file(on_disk + "/deep/two.txt", size=4)
    tree.finish()
    lines = finished(term([typed + "*.*", "/n"], tree.root))
    assert lines[0] == "Searching for *.* in " + typed  # the header as typed
    if on_disk == "straße":
        assert lines[2:] == ["", "0 file(s) found occupying 0 byte(s)"]
    else:
        shown = "c:\\" + on_disk + "\\"
        assert lines[2:-2] == [shown + "deep\\two.txt", shown + "in.txt"]
        assert lines[-1] == "2 file(s) found occupying 7 byte(s)"


@pytest.mark.parametrize("first", ["Foo", "foo"])
def test_case_twins_are_each_searched_and_shown_in_their_own_spelling(term, tree, first):
    second = "foo" if first == "Foo" else "Foo"
    tree.dir(first)
    tree.dir(second)
    tree.files({"Foo/Upper.tmp": 1, "Foo/sub/deep.tmp": 2, "foo/lower.tmp": 4, "FOOD/no.tmp": 8})
    lines = finished(term(["C:\\FOO\\*.tmp", "/n"], tree.root))
    assert lines[0] == "Searching for *.tmp in C:\\FOO\\"
    found = {"Foo": ["c:\\Foo\\sub\\deep.tmp", "c:\\Foo\\Upper.tmp"], "foo": ["c:\\foo\\lower.tmp"]}
    # Both, whichever the directory lists first, in the host's order.
    order = [name for name in os.listdir(tree.root) if name in found]
    assert lines[2:-2] == found[order[0]] + found[order[1]]
    assert lines[-1] == "3 file(s) found occupying 7 byte(s)"
    # A folder of exactly the typed spelling is that folder alone.
    lines = finished(term(["C:\\foo\\*.tmp", "/n"], tree.root))
    assert lines[2:-2] == ["c:\\foo\\lower.tmp"]


def test_twins_at_two_levels_and_a_relative_typed_folder(term, tree):
    for path in ("Ab/Cd/1.txt", "Ab/cD/2.txt", "aB/CD/3.txt", "aB/x/4.txt", "ab2/cd/5.txt"):
        tree.file(path, size=1)
    tree.finish()
    lines = finished(term(["ab\\cd\\*.txt", "/n"], tree.root))
    assert lines[0] == "Searching for *.txt in ab\\cd\\"
    assert sorted(lines[2:-2]) == ["Ab\\Cd\\1.txt", "Ab\\cD\\2.txt", "aB\\CD\\3.txt"]
    # ".." is taken back as typed; the rest shown as the host spells it.
    lines = finished(term(["C:\\AB2\\..\\aB\\cd\\*.txt", "/n"], tree.root))
    assert lines[2:-2] == ["c:\\AB2\\..\\aB\\CD\\3.txt"]
    assert lines[-1] == "1 file(s) found occupying 1 byte(s)"


def test_deleting_in_twins_takes_exactly_their_matches(term, tree):
    tree.files({"Foo/Upper.tmp": 1, "Foo/keep.txt": 2, "foo/lower.tmp": 4, "bar/other.tmp": 8})
    run = term(["C:\\FOO\\*.tmp", "/d"], tree.root)
    for count in (1, 2):
        run.wait_for_output(b"(Y/N/Esc)? ", count)
        run.wait_for_key_read()
        run.send(b"y")
    assert run.wait_exit() == 0, run.text()
    assert run.raw.count(DELETED.encode()) == 2
    # The progress line and the report show each twin in its own spelling.
    progress = " ".join(text for _, text in run.screen.snapshots)
    assert "c:\\Foo\\" in progress and "c:\\foo\\" in progress, run.screen.snapshots
    lines = utf8_lines(run.stdout())
    assert sorted(line.split()[-1] for line in lines[2:-2] if line.startswith(" ")) == ["c:\\Foo\\", "c:\\foo\\"]
    assert files_in(tree.root) == {"Foo/keep.txt", "bar/other.tmp"}
    assert utf8_lines(run.stdout())[-1] == "2 file(s) deleted for 5 total byte(s)"


def test_the_change_of_directory_goes_to_the_real_spelling(term, tree):
    tree.file("Ärger/in.txt", size=1)
    tree.finish()
    cd_file = tree.path("cd.out")
    lines = finished(term(["C:\\ÄRGER\\in.txt", "/c1"], tree.root, VESKO_CDFILE=cd_file))
    assert lines[2].endswith("c:\\Ärger\\")
    with open(cd_file, "rb") as f:
        assert f.read().decode() == tree.path("Ärger") + "\n"


def test_path_items_are_host_paths_taken_byte_for_byte(term, tree):
    tree.files({"x/bin/tool.tmp": 1, "x/bin/mytool": 2, "x/we\\ird/mytool": 4})
    # Only bin exists: BIN names nothing, and nothing is deleted.
    run = term(["*.tmp", "/P", "/dy"], tree.root, PATH=tree.path("x/BIN"))
    assert finished(run)[2:] == ["", "0 file(s) deleted for 0 total byte(s)"]
    assert files_in(tree.root) == {"x/bin/tool.tmp", "x/bin/mytool", "x/we\\ird/mytool"}
    # A backslash in one item leaves the others as they are.
    run = term(["mytool", "/P", "/n"], tree.root,
               PATH=tree.path("x/we\\ird") + ":" + tree.path("x/bin"))
    assert finished(run)[2:-2] == ["c:\\x\\bin\\mytool"]


def test_path_lists_each_folder_once(term, tree):
    # A merged /usr: bin is a link to usr/bin; PATH names the folder three ways.
    tree.file("usr/bin/cmd", size=3)
    tree.file("usr/local/bin/cmd", size=5)
    tree.symlink("bin", "usr/bin")
    tree.finish()
    host_path = ":".join([tree.path("usr/local/bin"), tree.path("usr/bin"), tree.path("bin"),
                          tree.path("usr/bin"), tree.path("usr/local/bin") + "/"])
    lines = finished(term(["cmd", "/P", "/n"], tree.root, PATH=host_path))
    assert lines[2:-2] == ["c:\\usr\\local\\bin\\cmd", "c:\\usr\\bin\\cmd"]
    assert lines[-1] == "2 file(s) found occupying 8 byte(s)"
    # The link named first is the folder's name for the run.
    lines = finished(term(["cmd", "/P", "/n"], tree.root,
                          PATH=tree.path("bin") + ":" + tree.path("usr/bin")))
    assert lines[2:-2] == ["c:\\bin\\cmd"]
