"""The deletion cases that every build must pass alike, written once for the
Linux and the Windows suites: the tree each case starts from, what is done
to a file while its question waits, and what must be left afterwards. How
the program is started (a pseudo-terminal, cmd under Wine) stays with each
suite."""

import os

import pytest

from fixture_trees import bind_mounted, files_in

DELETED = "----> File Deleted"
KEPT_AS_CHANGED = "c.txt kept: it changed since it was listed"
MESSAGES_KEPT = "errors.log kept: it holds this run's messages"


def deletion_with_a_change(term, tree, args, change, told):
    """Deletes `args` in a pseudo-terminal (`term`, the suite's runner, at
    the tree's top): `change()` is made while the first question waits,
    then "y" answered; waits for `told` and for the run's end, with 0. The
    run, for what the test reads back."""
    run = term(args, tree.root)
    run.wait_for_text("DELETE (Y/N/Esc)?")
    change()
    run.send(b"y")
    run.wait_for_text(told)
    assert run.wait_exit() == 0
    return run


def stderr_tree(tree, subdirectory="sub"):
    """Two logs to delete; the run's standard error goes to a third."""
    tree.file("old.log", size=3)
    tree.file(subdirectory + "/b.log", size=4)
    tree.finish()


def check_stderr_kept(tree, report):
    """`report`: the lines of report.txt. The file of the messages is kept
    and says so; both logs are gone."""
    with open(tree.path("errors.log"), "rb") as f:
        messages = f.read().decode()
    assert MESSAGES_KEPT in messages, messages
    assert report[-1] == "2 file(s) deleted for 7 total byte(s)", report
    assert files_in(tree.root) == {"report.txt", "errors.log"}


def shown_tree(tree):
    """c.txt as it is listed and asked about; its status then."""
    tree.file("c.txt", data=b"shown\n")
    tree.finish()
    return os.stat(tree.path("c.txt"))


def replace_shown(tree):
    """While the question waits, another c.txt of 800 bytes takes the name."""
    with open(tree.path("c.new"), "wb") as f:
        f.write(b"x" * 800)
    os.rename(tree.path("c.new"), tree.path("c.txt"))


def check_replacement_kept(tree):
    assert files_in(tree.root) == {"c.txt"}
    assert os.path.getsize(tree.path("c.txt")) == 800


def save_shown_in_place(tree, listed):
    """As an editor saves while the question waits: the same file, the same
    size, a new last write time."""
    with open(tree.path("c.txt"), "r+b") as f:
        f.write(b"SAVED\n")
    os.utime(tree.path("c.txt"), ns=(listed.st_atime_ns, listed.st_mtime_ns + 3_000_000_000))
    now = os.stat(tree.path("c.txt"))
    assert (now.st_ino, now.st_size) == (listed.st_ino, listed.st_size)


def check_saved_kept(tree):
    with open(tree.path("c.txt"), "rb") as f:
        assert f.read() == b"SAVED\n"


# What happens to the shown c.txt while its question waits (given the tree
# and the status it was listed with), and the check of what is left.
CHANGES_DURING_THE_QUESTION = {
    "replaced": (lambda tree, listed: replace_shown(tree), check_replacement_kept),
    "saved_in_place": (save_shown_in_place, check_saved_kept),
}


def rewrite_same_size_times_restored(path):
    """Another content of the same size, the file's times put back: only
    its change time tells."""
    st = os.stat(path)
    with open(path, "r+b") as f:
        f.write(b"X" * st.st_size)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


def bind_loop_fixture(loop):
    """A fixture of the tree with `loop` (a folder two levels down, spelt
    as the suite spells it) mounted on the tree's own root: the walk meets
    the root again inside itself. Beside it b.txt of 3 bytes, at the top
    a.txt of 2; unmounted at the end of the test."""
    @pytest.fixture
    def bind_loop(tree):
        tree.file("a.txt", size=2)
        tree.file(os.path.dirname(loop) + "/b.txt", size=3)
        tree.dir(loop)
        tree.finish()
        with bind_mounted(tree.root, tree.path(loop)):
            yield tree

    return bind_loop
