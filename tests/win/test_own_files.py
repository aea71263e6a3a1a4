"""vesko.exe keeps what a run needs and touches nothing it was not shown:
standard output under /L is kept, a refused command line leaves the last
VESKO.LOG as it was, the log is never made through a link, a file changed
or removed while its question waits is not deleted, and no name can act on
the console. The prefix's only drives are S: (the helpers) and T: (the
fixture tree); every deleting run reads the tree back afterwards."""

import os

import pytest

import touched_cases as cases
from harness import files_in
from touched_cases import DELETED


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_under_the_log_the_file_standard_output_goes_to_is_kept(wine, tree):
    tree.file("notes.log", data=b"my notes\r\n")
    tree.file("old.log", size=3)
    tree.file("SUB/b.log", size=4)
    tree.finish()
    status, out, err = wine.at_prompt("ownout.cmd", "T:\ncd \\\nS:\\vesko.exe *.log /DY /L >> notes.log\n",
                                      tree.root)
    assert "code=0" in out.decode(), (out, err)
    assert "notes.log kept: it holds this run's messages" in err.decode().splitlines(), err
    assert files_in(tree.root) == {"notes.log", "VESKO.LOG"}
    assert read(tree.path("notes.log")) == b"my notes\r\n"
    assert read(tree.path("VESKO.LOG")).decode().splitlines()[-1] == "2 file(s) deleted for 7 total byte(s)"


def test_a_refused_command_line_leaves_the_previous_log_as_it_was(wine, tree):
    tree.file("VESKO.LOG", data=b"the last run's report\r\n")
    tree.finish()
    status, out, err = wine.run(["/L", "a" * 800 + ".txt"], tree.root)
    assert status == 1, (out, err)
    assert "File name longer than any name can be" in err.decode(), err
    assert read(tree.path("VESKO.LOG")) == b"the last run's report\r\n"


@pytest.mark.parametrize("target", ["precious.txt", "missing.txt"], ids=["to-a-file", "broken"])
def test_the_log_is_not_made_through_a_link(wine, tree, target):
    tree.file("elsewhere/precious.txt", data=b"keep me\n")
    tree.file("work/a.txt", size=1)
    tree.symlink("work/VESKO.LOG", tree.path("elsewhere/" + target))
    tree.finish()
    status, out, err = wine.run(["/L", "/DY", "*.txt"], tree.path("work"))
    assert status not in (0, 1), (out, err)
    assert b"Runtime error" in out, (out, err)
    assert read(tree.path("elsewhere/precious.txt")) == b"keep me\n"
    assert os.path.islink(tree.path("work/VESKO.LOG"))
    assert files_in(tree.root) == {"elsewhere/precious.txt", "work/a.txt", "work/VESKO.LOG"}


def test_the_log_is_not_made_through_a_link_to_a_file_on_no_drive(wine, tree, tmp_path):
    # The system cannot name where such a link leads: it is refused all the same.
    outside = tmp_path / "outside.txt"
    outside.write_bytes(b"keep me\n")
    tree.file("work/a.txt", size=1)
    tree.symlink("work/VESKO.LOG", str(outside))
    tree.finish()
    status, out, err = wine.run(["/L", "*.txt"], tree.path("work"))
    assert status not in (0, 1), (out, err)
    assert b"a link, not followed" in out, (out, err)
    assert outside.read_bytes() == b"keep me\n"


@pytest.mark.parametrize("change,told", [
    (cases.rewrite_same_size_times_restored, "c.txt kept: it changed since it was listed"),
    (os.unlink, "c.txt is gone: nothing deleted"),
], ids=["rewritten", "removed"])
def test_a_file_changed_during_the_question_is_not_deleted(term, tree, change, told):
    tree.file("c.txt", data=b"shown\n")
    tree.finish()
    run = cases.deletion_with_a_change(term, tree, ["C.TXT", "/D"], lambda: change(tree.path("c.txt")), told)
    assert DELETED not in run.text()
    assert b"0 file(s) deleted for 0 total byte(s)" in run.stdout()
    assert files_in(tree.root) == ({"c.txt"} if change is not os.unlink else set())


def test_format_characters_reach_the_console_as_question_marks(term, tree):
    tree.file("bidi\u202etxt.exe", size=1)
    tree.finish()
    run = term(["*.exe"], tree.root, shared=True)
    assert run.wait_exit() == 0
    assert "bidi?txt.exe" in run.text() and "\u202e" not in run.text(), run.text()


bind_loop = cases.bind_loop_fixture("SUB/LOOP")


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to bind-mount a loop")
def test_a_bind_mount_loop_is_walked_once(wine, bind_loop):
    tree = bind_loop
    status, out, err = wine.run(["*.txt", "/N"], tree.root)
    assert status == 0, err
    assert out.decode().splitlines() == [
        "Searching for *.txt in all subdirectories", "", "\\SUB\\b.txt", "\\a.txt", "",
        "2 file(s) found occupying 5 byte(s)"], out
    assert "Not searched: 1 directory loop" in err.decode().splitlines(), err
    status, out, err = wine.run(["*.txt", "/DY"], tree.root)
    assert status == 0, (out, err)
    assert err.decode().count(DELETED) == 2, err
    assert out.decode().splitlines()[-1] == "2 file(s) deleted for 5 total byte(s)"
    assert files_in(tree.root) == set()
