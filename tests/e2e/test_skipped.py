"""Nothing is skipped unseen: directories the user may not read, directories
too deep for a path, and names holding a backslash are counted, and the run
ends with one Console line after the summary saying so. The report itself
is the same as without them."""

import os

import pytest

from harness import (NOBODY, TerminalRun, as_user, copy_binary_for,
                     make_deep_chain, make_env, match_line, report_lines,
                     shown_dir_of)


def last_text(run):
    lines = [line for line in run.lines() if line]
    return lines[-1] if lines else ""


@pytest.fixture
def nobody_bin(vesko_bin):
    binary = copy_binary_for(vesko_bin, NOBODY)
    yield binary
    os.unlink(binary)
    os.rmdir(os.path.dirname(binary))


@pytest.mark.skipif(os.geteuid() != 0, reason="needs another user for whom the directories are locked")
def test_unreadable_directories_and_a_backslash_name_are_reported(nobody_bin, tree):
    tree.file("seen.txt", size=4)
    tree.file("locked/hidden.txt", size=5)
    tree.file("locked/deeper/more.txt", size=5)
    tree.file("shut/gone.txt", size=6)
    tree.file("peek/f.txt", size=7)  # its names readable, its entries not
    tree.file("back\\slash.txt", size=8)
    tree.dir("locked", mode=0o000)
    tree.dir("shut", mode=0o000)
    tree.dir("peek", mode=0o444)
    tree.finish()
    # Two file names: every directory is met four times, counted once.
    run = TerminalRun(as_user([nobody_bin, "*.txt", "*.doc"], NOBODY), make_env(tree.root), tree.root)
    try:
        assert run.wait_exit() == 0
        assert last_text(run) == (
            "Not searched: 3 unreadable directories, 1 name holding a backslash"), run.text()
        assert sum("Not searched" in line for line in run.lines()) == 1
        seen = match_line("seen.txt", os.lstat(tree.path("seen.txt")), shown_dir_of(""))
        assert report_lines(run.stdout()) == [
            "Searching for *.txt in all subdirectories",
            "Searching for *.doc in all subdirectories", "",
            seen, "", "1 file(s) found occupying 4 byte(s)"]
    finally:
        run.close()


def test_a_directory_beyond_the_path_limit_is_reported(vesko_bin, tree):
    # Levels of 200 characters: the 21st passes the 4,095 a path may hold.
    name = "d" * 200
    make_deep_chain(tree.root, name, 22, {1: "top.txt"})
    tree.file("first.txt", size=1)
    run = TerminalRun([vesko_bin, "*.txt"], make_env(tree.root), tree.root, stdout_to_terminal=True)
    try:
        assert run.wait_exit() == 0
        text = run.text()
        # After the summary, on the screen the report shares.
        assert text.index("2 file(s) found occupying 2 byte(s)") < text.index(
            "Not searched: 1 directory beyond the path limit")
        assert last_text(run) == "Not searched: 1 directory beyond the path limit"
    finally:
        run.close()


def test_no_line_when_nothing_was_passed_over(term, tree):
    tree.file("a.txt", size=1)
    tree.file("sub/b.txt", size=2)
    tree.dir("empty")
    tree.finish()
    run = term(["*.txt"], tree.root)
    assert run.wait_exit() == 0
    assert "Not searched" not in run.text()
    assert report_lines(run.stdout())[-1] == "2 file(s) found occupying 3 byte(s)"


# A name holding a backslash counts only where a search would have met it:
# a match pass whose pattern it fits, or a subdirectory pass that would have
# entered it (a directory so named is always lost to the walk); each once
# however often it is met.
@pytest.mark.parametrize("args, with_dir, line", [
    (["*.txt"], False, "Not searched: 1 name holding a backslash"),
    (["*.txt", "*.t?t"], False, "Not searched: 1 name holding a backslash"),
    (["*.doc"], False, None),
    (["seen.txt"], False, None),
    (["*.doc"], True, "Not searched: 1 name holding a backslash"),
    (["b*"], True, "Not searched: 2 names holding a backslash"),
    (["*.txt", "*.doc"], True, "Not searched: 2 names holding a backslash"),
])
def test_a_backslash_name_counts_only_where_it_could_be_met(term, tree, args, with_dir, line):
    tree.file("seen.txt", size=1)
    tree.file("back\\slash.txt", size=2)
    if with_dir:
        tree.dir("box\\dir")
    tree.finish()
    run = term(args, tree.root)
    assert run.wait_exit() == 0
    told = [row for row in run.lines() if row.startswith("Not searched")]
    assert told == ([line] if line else []), run.text()
