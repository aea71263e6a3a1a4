"""vesko.exe's progress line at a terminal under Wine: a long path that
wraps, followed by a shorter one that still wraps, leaves none of its rows
after the run."""

import pytest

from test_terminal import logical_lines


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
    lines = logical_lines(run)
    # The end of what the run showed (a tall progress line may have
    # scrolled the banner away), and not a character of a path.
    assert lines[-3:] == ["Searching for z.txt in all subdirectories", "\\z.txt",
                          "1 file(s) found occupying 2 byte(s)"], run.text()
    assert "zz" not in run.text(), run.text()
