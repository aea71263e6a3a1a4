"""The progress line where a path is longer than a row: a wide character at
the row's end, a path exactly one or two rows wide, a path taller than the
screen. Whatever the terminal wrapped, nothing of it is left behind, on the
screen or in its scrollback, and the lines above it stand whole."""

import os
import re

import pytest

import harness
import pytest_shared
from wrapping_run import start

# A directory name whose wide character does not fit the last column of
# the first row: the terminal leaves that column empty, so the path takes
# three rows at 40 columns though its 80 columns would fill two.
WIDE_DIR = "a" * 38 + "\u672c" + "b" * 38


@pytest.mark.parametrize("rows,columns,name", [
    (12, 40, WIDE_DIR),
    (24, 80, "a" * 78 + "\u672c" + "b" * 78),
    (12, 40, "c" * 38),  # "\" + name + "\" exactly the width
    (12, 40, "d" * 78),  # exactly two rows
])
@pytest.mark.parametrize("report", ["redirected", "terminal"])
def test_no_progress_text_is_left_by_a_wrapped_line(vesko_bin, runs, tree, rows, columns, name, report):
    tree.dir(name)
    tree.file(name + "/" + name[:20] + ".txt")
    tree.finish()
    run = start(vesko_bin, ["*.none"], tree.root, rows=rows, columns=columns, LANG="C.UTF-8",
                stdout_to_terminal=report == "terminal")
    runs.append(run)
    assert run.wait_exit() == 0
    # The path was shown, and nothing of it stays.
    assert any(name[:10] in text for _, text in run.screen.snapshots), run.screen.snapshots
    for fragment in ("aaaa", "bbbb", "cccc", "dddd", "\u672c"):
        assert fragment not in run.text(), run.text()
    # Going back over the line went up no row too many: the banner above it
    # stands whole, and a report on the screen reads as its lines.
    shown = run.text().split("\n")
    assert shown[1:3] == ["VESKO  Ver. 3.2", "Env. Variable Not Set"], run.text()
    if report == "terminal":
        lines = ["Searching for *.none in all subdirectories", "", "", "0 file(s) found occupying 0 byte(s)"]
        wrapped = [row for line in lines for row in pytest_shared.rows_of(line, columns)]
        header = next(i for i, row in enumerate(shown) if row.startswith("Searching for"))
        assert shown[header:] == wrapped, run.text()


# Twelve names of 249 letters: a path of some 3,000 characters, 75 rows at
# 40 columns.
TALL_NAMES = [chr(ord("a") + i) * 249 for i in range(12)]


@pytest.fixture
def tall_tree(tree):
    tree.file("/".join(TALL_NAMES) + "/x.txt")
    tree.finish()
    return tree


@pytest.mark.parametrize("report", ["redirected", "terminal"])
def test_a_progress_line_never_takes_more_rows_than_the_screen_less_one(vesko_bin, runs, tall_tree, report):
    run = start(vesko_bin, ["*.none"], tall_tree.root, rows=8, columns=40, stdout_to_terminal=report == "terminal")
    runs.append(run)
    assert run.wait_exit() == 0
    # The path's end was shown behind the cut mark, and going back to the
    # line's start never went up as far as the top of the screen.
    assert any(text.startswith("...") for _, text in run.screen.snapshots), run.screen.snapshots[-5:]
    ups = [int(n) for n in re.findall(rb"\x1b\[(\d+)A", bytes(run.raw))]
    assert ups and max(ups) <= 8 - 2, ups


@pytest.mark.parametrize("report", ["> /dev/null", ""], ids=["redirected", "terminal"])
def test_a_progress_line_leaves_no_row_in_the_scrollback(vesko_bin, tall_tree, report):
    env = harness.make_env(tall_tree.root)
    env["PATH"] = os.path.dirname(vesko_bin) + ":" + env["PATH"]
    env["PS1"] = "$ "
    env["HOME"] = tall_tree.root
    pane = pytest_shared.TmuxPane(["bash", "--norc", "--noprofile", "-i"], env, tall_tree.root, rows=8, columns=40)
    try:
        pane.send("vesko '*.none' %s; echo VSK\"\"DONE" % report)
        pane.send("Enter", literal=False)
        pane.wait_for(lambda rows: "VSKDONE" in rows, "the end of the run")
        shown = pane.screen(history=True)
        for name in TALL_NAMES:
            assert not any(name[:12] in row for row in shown), "\n".join(shown)
        assert "VESKO  Ver. 3.2" in shown
    finally:
        pane.close()
