"""Esc typed while a long search runs: the run ends within a moment, with
the abort message on the screen (and in the log file), exit code 0 and no
summary."""

import fcntl
import os
import re
import signal
import struct
import termios
import time

import pytest

from harness import report_lines, terminal_report

ABORTED = "--- Search Aborted ---"
# Every name is searched in the whole tree again: a walk of some seconds.
NAMES = ["n%02d" % i for i in range(22)]
HEADERS = ["Searching for %s.* in all subdirectories" % name for name in NAMES]


@pytest.fixture
def wide_tree(tree):
    for i in range(60):
        for j in range(50):
            os.makedirs(tree.path("d%02d/e%02d" % (i, j)))
    # The last name's walk finds it after every directory: at the very end.
    tree.file("n21.txt", size=1)
    return tree


def wait_for(done, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not done():
        assert time.monotonic() < deadline, what
        time.sleep(0.001)


def is_stopped(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")


def input_waiting(pid):
    """The bytes typed at the program's terminal that it has not read yet."""
    fd = os.open(os.readlink("/proc/%d/fd/0" % pid), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
    finally:
        os.close(fd)


# The directories a progress line names: \dNN\ and \dNN\eNN\.
PROGRESS_DIR = re.compile(rb"\\d\d\d\\(?:e\d\d\\)?")


@pytest.mark.parametrize("to_log", [False, True])
def test_esc_during_the_walk_ends_it_at_once(term, plain, wide_tree, to_log):
    # Left alone, the search runs all 22 walks and finds the one file.
    whole = plain(NAMES, wide_tree.root)
    assert b"1 file(s) found" in whole.stdout, whole.stdout
    run = term(NAMES + (["/L"] if to_log else []), wide_tree.root)
    assert run.wait_for_output(b"\\d03\\"), "the walk never got going"
    # Esc is typed while the program stands still in the first walk, and
    # waits at its terminal when the program goes on: "at once" is then
    # the next look at the keyboard, whatever the machine's load. What it
    # shows after that is what its output buffer (4 KiB) still held of the
    # directories before the stop, some 450 progress lines at the most; an
    # end that waits for the walk, or for the next name, shows thousands
    # (3,000 directories a walk).
    pid = run.child.pid
    os.kill(pid, signal.SIGSTOP)
    wait_for(lambda: is_stopped(pid), "the program never stopped")
    run._drain()
    before = len(run.raw)
    run.send("esc")
    wait_for(lambda: input_waiting(pid) == 1, "the Esc never reached the program's terminal")
    os.kill(pid, signal.SIGCONT)
    assert run.wait_exit() == 0
    shown = set(PROGRESS_DIR.findall(bytes(run.raw[before:])))
    assert len(shown) < 1000, "the walk went on through %d directories after Esc: %r" % (len(shown), sorted(shown))
    assert ABORTED in run.lines(), run.text()
    assert not run.cursor_hidden()
    report = terminal_report(run, wide_tree.root, to_log)
    expected = HEADERS + [""] + ([ABORTED] if to_log else [])
    assert report_lines(report) == expected
