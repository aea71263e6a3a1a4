"""vesko.exe's progress line at a terminal under Wine: a long path that
wraps, followed by a shorter one that still wraps, leaves none of its rows
after the run."""

import shlex

import pytest

from pytest_shared import logical_lines


@pytest.mark.parametrize("size", [(80, 25), (60, 10), (40, 12)], ids=["80x25", "60x10", "40x12"])
@pytest.mark.parametrize("long,short", [(240, 100), (200, 90), (170, 85), (159, 81), (150, 79)])
def test_a_shorter_wrapped_progress_line_after_a_longer_one_leaves_nothing(term, tree, size, long, short):
    tree.dir("a" + "z" * long)
    tree.dir("b" + "z" * short)
    tree.file("z.txt", size=2)
    tree.finish()
    columns, rows = size
    run = term(["z.txt", "/n"], tree.root, rows=rows, columns=columns, shared=True)
    assert run.wait_exit() == 0, run.text()
    lines = logical_lines(run.screen)
    # The end of what the run showed (a tall progress line may have
    # scrolled the banner away), and not a character of a path.
    assert lines[-3:] == ["Searching for z.txt in all subdirectories", "\\z.txt",
                          "1 file(s) found occupying 2 byte(s)"], run.text()
    assert "zz" not in run.text(), run.text()


@pytest.mark.parametrize("size", [(80, 24), (60, 10)], ids=["80x24", "60x10"])
def test_esc_during_the_walk_leaves_nothing_of_a_wrapped_progress_line(term, tree, size):
    # Every progress line takes three rows or more: Esc comes while one of
    # them stands, and the abort message is the last text of the screen.
    for i in range(30):
        for j in range(30):
            tree.dir("d%02d_%s/e%02d_%s" % (i, "w" * 90, j, "v" * 60))
    tree.finish()
    columns, rows = size
    names = ["n%02d" % i for i in range(22)]
    run = term(names, tree.root, rows=rows, columns=columns)
    assert run.wait_for_output(b"d03_w"), "the walk never got going"
    run.send(b"\x1b")
    assert run.wait_exit() == 0
    lines = run.text().split("\n")
    assert lines[-1] == "--- Search Aborted ---", run.text()
    for fragment in ("www", "vvv"):
        assert fragment not in run.text(), run.text()


def test_a_report_into_a_pipe_draws_nothing_over_the_terminal(term, wine, tree):
    # A filter: the reader of the pipe has the terminal. No progress line,
    # no cursor hidden, no screen cleared; the banner comes as plain lines.
    for i in range(20):
        tree.dir("d%02d_%s" % (i, "w" * 90))
    tree.file("z.txt", size=2)
    tree.finish()
    command = " ".join(shlex.quote(a) for a in wine.exe_argv(["z.txt", "/n", "/b"])) + " | cat"
    run = term([], tree.root, argv=["sh", "-c", command], shared=True)
    assert run.wait_exit() == 0
    shown = bytes(run.raw)
    # (Wine's console hides the cursor while it draws each write of its own.)
    assert b"www" not in shown and b"\x1b[2J" not in shown and not run.cursor_hidden(), shown[-400:]
    assert b"Pause / Esc quits" not in shown
    text = run.text()
    assert "VESKO  Ver. 3.2" in text and "1 file(s) found occupying 2 byte(s)" in text, text
