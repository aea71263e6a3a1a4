"""A typed name that leads nowhere is told: a directory that does not exist,
a drive that is not mapped, a network path, each gets one Console line after
the summary, so that "0 file(s) found" is never read as an empty tree. The
report and the exit code are those of an empty search, and a directory that
exists but holds no match gets no such line."""

import os

import pytest

from harness import TerminalRun, make_env, report_lines


def told_lines(run):
    return [line.strip() for line in run.lines() if line.startswith("Not searched")]


def small_tree(tree):
    tree.file("docs/a.txt", size=2)
    tree.dir("empty")
    tree.file("note.txt", size=1)
    return tree.finish()


@pytest.mark.parametrize("args, told", [
    (["\\nope\\*.txt"], ["Not searched: \\nope\\ (no such directory)"]),
    (["docs/missing/*.txt"], ["Not searched: docs\\missing\\ (no such directory)"]),
    # A file is no directory to search in.
    (["\\note.txt\\*.*"], ["Not searched: \\note.txt\\ (no such directory)"]),
    (["Q:\\PROJECTS\\*.H"], ["Not searched: Q: (no drive mapped)"]),
    (["q:*.h"], ["Not searched: q: (no drive mapped)"]),
    (["\\\\server\\share\\*.txt"], ["Not searched: \\\\server\\share\\ (no such directory)"]),
    # Each once, in the order typed, however often it was typed; a drive
    # letter in either case is one drive.
    (["\\nope\\*.txt", "Q:*.c", "\\nope\\*.c", "q:\\x\\*.c", "*.txt"],
     ["Not searched: \\nope\\ (no such directory)", "Not searched: Q: (no drive mapped)"]),
    # Found, but nothing in it matches: an empty search, nothing to tell.
    (["\\empty\\*.txt"], []),
    (["docs\\*.zz"], []),
    (["*.zz"], []),
    # /A and /P do not search the typed directory: nothing of it is told.
    (["\\nope\\*.txt", "/A"], []),
    (["Q:\\*.txt", "/P"], []),
])
def test_a_name_that_leads_nowhere_is_told(term, tree, args, told):
    small_tree(tree)
    run = term(args, tree.root, PATH=tree.root)
    assert run.wait_exit() == 0
    assert told_lines(run) == told, run.text()
    # Only the searches that reach a tree find anything: the report of a
    # name that leads nowhere is an empty search's.
    lines = report_lines(run.stdout())
    if len(args) == 1 and told:
        assert lines[1:] == ["", "", "0 file(s) found occupying 0 byte(s)"], lines


def test_the_line_comes_after_the_summary_on_a_shared_screen(vesko_bin, tree):
    small_tree(tree)
    run = TerminalRun([vesko_bin, "\\nope\\*.txt"], make_env(tree.root), tree.root, stdout_to_terminal=True)
    try:
        assert run.wait_exit() == 0
        text = run.text()
        assert text.index("0 file(s) found occupying 0 byte(s)") < text.index(
            "Not searched: \\nope\\ (no such directory)"), text
    finally:
        run.close()


def test_the_line_goes_to_standard_error_without_a_terminal(plain, tree):
    small_tree(tree)
    run = plain(["D:\\*.txt", "/N"], tree.root)
    assert run.exit_status == 0
    assert b"Not searched: D: (no drive mapped)" in run.stderr, run.stderr
    assert b"Not searched" not in run.stdout
    assert report_lines(run.stdout)[-1] == "0 file(s) found occupying 0 byte(s)"


def test_deletion_leaves_the_tree_and_tells_the_same(term, tree):
    small_tree(tree)
    run = term(["\\nope\\*.txt", "docs\\*.txt", "/DY"], tree.root)
    assert run.wait_exit() == 0
    assert told_lines(run) == ["Not searched: \\nope\\ (no such directory)"]
    assert report_lines(run.stdout())[-1] == "1 file(s) deleted for 2 total byte(s)"
    assert not os.path.exists(tree.path("docs/a.txt"))
    assert os.path.exists(tree.path("note.txt"))
