"""Esc typed while a long search runs: the run ends within a moment, with
the abort message on the screen (and in the log file), exit code 0 and no
summary."""

import os
import time

import pytest

from harness import report_lines, terminal_report

ABORTED = "--- Search Aborted ---"
# Every name is searched in the whole tree again: a walk of some seconds.
NAMES = ["n%02d" % i for i in range(22)]
HEADERS = ["Searching for %s.* in all subdirectories" % name for name in NAMES]


@pytest.fixture
def wide_tree(tree):
    # Walks long enough that the moment Esc takes to be told from a key's
    # sequence (a tenth of a second) and the end itself are small beside them
    # on a loaded machine too.
    for i in range(120):
        for j in range(100):
            os.makedirs(tree.path("d%02d/e%02d" % (i, j)))
    # The last name's walk finds it after every directory: at the very end.
    tree.file("n21.txt", size=1)
    return tree


@pytest.mark.parametrize("to_log", [False, True])
def test_esc_during_the_walk_ends_it_at_once(term, plain, wide_tree, to_log):
    # What "at once" is measured against: the same search left to finish,
    # on the machine as loaded as it is now. Esc comes in the first of 22
    # walks, so an end that waits for the walk, or for the next name, takes
    # most of that time; a fixed limit would fail on a busy machine instead.
    started = time.monotonic()
    whole = plain(NAMES, wide_tree.root)
    uninterrupted = time.monotonic() - started
    assert b"1 file(s) found" in whole.stdout, whole.stdout
    run = term(NAMES + (["/L"] if to_log else []), wide_tree.root)
    assert run.wait_for_output(b"\\d03\\"), "the walk never got going"
    run.send("esc")
    pressed = time.monotonic()
    assert run.wait_exit() == 0
    took = time.monotonic() - pressed
    assert took < uninterrupted / 2, "the run went on %.2f s after Esc, of %.2f s for the whole search" % (
        took, uninterrupted)
    assert ABORTED in run.lines(), run.text()
    assert not run.cursor_hidden()
    report = terminal_report(run, wide_tree.root, to_log)
    expected = HEADERS + [""] + ([ABORTED] if to_log else [])
    assert report_lines(report) == expected
