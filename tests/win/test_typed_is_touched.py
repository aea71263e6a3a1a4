"""vesko.exe deletes only what was named and shown: cmd's quotes group a
name with blanks, the file standard error goes to is kept, and a file
replaced while its question waits is kept. The prefix's only drives are S:
(the helpers) and T: (the fixture tree)."""

import pytest

import touched_cases as cases
from harness import files_in
from touched_cases import DELETED, KEPT_AS_CHANGED


def test_quotes_group_a_name_with_blanks_and_are_removed(wine, tree):
    tree.files({"Saved Game Data/slot1.sav": 3, "Saved Game Data/notes.txt": 1, "game.txt": 4, "game.ini": 5,
                "saved.doc": 6, "Data/x.sav": 7})
    status, out, err = wine.at_prompt("quoted.cmd", "T:\ncd \\\nS:\\vesko.exe \"T:\\Saved Game Data\\*.sav\" /dy\n",
                                      tree.root)
    text = out.decode()
    assert "code=0" in text, (out, err)
    assert "Searching for *.sav in T:\\Saved Game Data\\" in text.splitlines(), text
    assert "1 file(s) deleted for 3 total byte(s)" in text.splitlines(), text
    assert files_in(tree.root) == {"Saved Game Data/notes.txt", "game.txt", "game.ini",
                                   "saved.doc", "Data/x.sav"}


def test_the_file_standard_error_goes_to_is_kept(wine, tree):
    cases.stderr_tree(tree, "SUB")
    status, out, err = wine.at_prompt("stderr.cmd", "T:\ncd \\\nS:\\vesko.exe *.log /DY > report.txt 2> errors.log\n",
                                      tree.root)
    assert "code=0" in out.decode(), (out, err)
    with open(tree.path("report.txt"), "rb") as f:
        cases.check_stderr_kept(tree, f.read().decode().splitlines())


@pytest.mark.parametrize("change", sorted(cases.CHANGES_DURING_THE_QUESTION))
def test_a_file_changed_during_the_question_is_kept(term, tree, change):
    make_change, check_left = cases.CHANGES_DURING_THE_QUESTION[change]
    listed = cases.shown_tree(tree)
    run = cases.deletion_with_a_change(term, tree, ["C.TXT", "/D"], lambda: make_change(tree, listed),
                                       KEPT_AS_CHANGED)
    assert DELETED not in run.text()
    assert b"0 file(s) deleted for 0 total byte(s)" in run.stdout()
    check_left(tree)


def test_a_typed_directory_is_shown_as_the_file_system_spells_it(wine, tree):
    tree.files({"Saved Games/Deep/c.txt": 1, "Saved Games/a.txt": 2})
    status, out, err = wine.run(["t:\\saved games\\*.txt", "/N"], tree.root)
    assert status == 0, err
    lines = out.decode().splitlines()
    # The header as typed; each match as the file system spells its folder.
    assert lines[0] == "Searching for *.txt in t:\\saved games\\"
    assert sorted(lines[2:-2]) == ["t:\\Saved Games\\Deep\\c.txt", "t:\\Saved Games\\a.txt"]
    status, out, err = wine.run(["t:\\saved games\\*.txt", "/N", "/U"], tree.root)
    assert sorted(out.decode().splitlines()[2:-2]) == ["T:\\SAVED GAMES\\A.TXT", "T:\\SAVED GAMES\\DEEP\\C.TXT"]


def test_control_characters_in_names_reach_the_console_as_question_marks(wine, term, tree):
    tree.file("b\x1b[31mred.txt", size=1)
    tree.finish()
    run = term(["*.txt"], tree.root, shared=True)
    assert run.wait_exit() == 0
    assert b"b\x1b[31mred" not in run.raw
    assert any(line.startswith("b?[31mred.txt ") for line in run.lines()), run.text()
    # Sent to a pipe, the report keeps the name byte for byte.
    status, out, _ = wine.run(["*.txt"], tree.root)
    assert status == 0 and b"b\x1b[31mred.txt " in out
