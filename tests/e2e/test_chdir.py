"""/CD and /C1: the question at each match, the change of directory it makes
and the host path written to VESKO_CDFILE for the shell to follow."""

import os

import pytest

from harness import NORMAL, WHITE, dir_column, report_lines, split_report

ASK = b"(Y/N/Esc)? "  # what follows "CHANGE TO DIR " and its colour
QUESTION = "CHANGE TO DIR (Y/N/Esc)? "
ABORTED = "--- Search Aborted ---"
HEADER = "Searching for *.txt in all subdirectories"


@pytest.fixture
def cd_tree(tree):
    return tree.files({"top.txt": 1, "a/b/x.txt": 2, "a/w.txt": 3, "z/y.txt": 4, "z/q/r/s.txt": 5})


@pytest.fixture
def cdfile(tmp_path):
    return str(tmp_path / "cd-target")


def host_dir(root, line):
    """The host directory of a match line's directory column."""
    parts = [p for p in dir_column(line).split("\\") if p]
    return os.path.join(root, *parts) if parts else root


def written(cdfile):
    if not os.path.exists(cdfile):
        return None
    with open(cdfile) as f:
        return f.read()


def answer(run, keys):
    """Answers the questions with `keys` in turn; returns how many came."""
    asked = 0
    for key in keys:
        if not run.wait_for_output(ASK, asked + 1):
            break
        asked += 1
        run.send(key)
    return asked


@pytest.mark.parametrize("keys", [[b"Y"], [b"n", b"N", b"y"], [b"x", b"Y"]])
def test_yes_changes_and_ends_the_run(term, cd_tree, cdfile, keys):
    run = term(["*.txt", "/CD"], cd_tree.root, VESKO_CDFILE=cdfile)
    assert answer(run, keys) == len(keys)
    assert run.wait_exit() == 0
    lines = report_lines(run.stdout())
    assert lines[:2] == [HEADER, ""]
    assert len(lines) == 2 + len(keys), lines  # no summary after the change
    assert written(cdfile) == host_dir(cd_tree.root, lines[-1]) + "\n"
    assert not run.cursor_hidden()
    screen = run.lines()
    if keys[0] == b"x":
        # Another key leaves the question open: the next one follows it.
        assert (QUESTION * 2).rstrip() in screen, run.text()
    else:
        row = screen.index(QUESTION.rstrip())
        assert run.colour_at(row, "CHANGE TO DIR") == {WHITE}
        assert run.colour_at(row, "(Y/N/Esc)?") == {NORMAL}


def test_no_at_every_question_goes_on_to_the_summary(term, cd_tree, cdfile):
    run = term(["*.txt", "/CD"], cd_tree.root, VESKO_CDFILE=cdfile)
    assert answer(run, [b"n"] * 10) == 5
    assert run.wait_exit() == 0
    _, matches, summary = split_report(run.stdout(), 1)
    assert len(matches) == 5
    assert summary == "5 file(s) found occupying 15 byte(s)"
    assert written(cdfile) in (None, "")
    assert not run.cursor_hidden()


def test_esc_at_the_question_aborts(term, cd_tree, cdfile):
    run = term(["*.txt", "/CD"], cd_tree.root, VESKO_CDFILE=cdfile)
    assert answer(run, [b"N", b"\x1b"]) == 2
    assert run.wait_exit() == 0
    lines = report_lines(run.stdout())
    assert len(lines) == 4, lines  # two matches, no summary
    assert ABORTED in run.lines(), run.text()
    assert written(cdfile) in (None, "")
    assert not run.cursor_hidden()


def test_first_match_directory_after_the_summary(term, cd_tree, cdfile):
    run = term(["*.txt", "/C1"], cd_tree.root, VESKO_CDFILE=cdfile)
    assert run.wait_exit() == 0
    assert ASK not in run.raw
    _, matches, summary = split_report(run.stdout(), 1)
    assert summary == "5 file(s) found occupying 15 byte(s)"
    assert written(cdfile) == host_dir(cd_tree.root, matches[0]) + "\n"


def test_first_match_without_any_match_changes_nothing(term, cd_tree, cdfile):
    run = term(["*.none", "/C1"], cd_tree.root, VESKO_CDFILE=cdfile)
    assert run.wait_exit() == 0
    assert report_lines(run.stdout())[-1] == "0 file(s) found occupying 0 byte(s)"
    assert written(cdfile) is None


@pytest.mark.parametrize("options, keys", [(["/C1"], []), (["/CD"], [b"y"])])
def test_directory_match_gives_the_directory_itself(term, cd_tree, cdfile, options, keys):
    run = term(["b", "/F"] + options, cd_tree.root, VESKO_CDFILE=cdfile)
    assert answer(run, keys) == len(keys)
    assert run.wait_exit() == 0
    lines = report_lines(run.stdout())
    assert lines[2].lstrip().startswith("b    <dir>"), lines
    assert written(cdfile) == cd_tree.path("a/b") + "\n"
