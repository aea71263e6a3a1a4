"""Signals in the middle of a listing and at a delete question: the run ends
with 128 + the signal, or stops and goes on for Ctrl-Z; the terminal always
gets its modes and a visible cursor back; nothing unconfirmed is deleted; the
report written until then is the beginning of the whole report."""

import os
import signal
import time

import pytest

import faultlib

QUESTION = "DELETE (Y/N/Esc)?"

# How each ending signal reaches the program: from outside, or typed.
ENDINGS = [
    ("SIGTERM", signal.SIGTERM, None),
    ("SIGHUP", signal.SIGHUP, None),
    ("Ctrl-C", signal.SIGINT, b"\x03"),
]


def deliver(run, sig, key):
    if key is None:
        run.signal(sig)
    else:
        run.send(key)


def big_tree(root, dirs=4, files=1000):
    """Enough report to fill a pipe several times over."""
    for d in range(dirs):
        sub = os.path.join(root, "dir%d" % d)
        os.mkdir(sub)
        for f in range(files):
            open(os.path.join(sub, "file%04d.txt" % f), "w").close()


class Fifo:
    """The report channel: a FIFO the test reads only when it chooses to."""

    def __init__(self, where):
        self.path = os.path.join(where, "report.fifo")
        os.mkfifo(self.path)
        self.fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.data = bytearray()

    def read_some(self):
        try:
            chunk = os.read(self.fd, 65536)
        except BlockingIOError:
            return True
        self.data += chunk
        return chunk != b""

    def read_until(self, size, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.data) < size and time.monotonic() < deadline:
            self.read_some()
            time.sleep(0.01)
        assert len(self.data) >= size, "the listing never started: %r" % bytes(self.data)


def blocked_writing(pid, timeout=10):
    """Waits until the program sleeps in a write to the full pipe."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/%d/wchan" % pid) as f:
            if "pipe" in f.read():
                return True
        time.sleep(0.02)
    return False


def ended_draining(run, fifo, timeout=10):
    """The job's end, while the report keeps being read to its end."""
    deadline = time.monotonic() + timeout
    while run.event("exit") is None and run.event("signal") is None:
        assert time.monotonic() < deadline, "the job did not end; notes: %r" % run.events()
        fifo.read_some()
        run.pump(0.02)
    while fifo.read_some() and time.monotonic() < deadline:
        pass
    return run.ended()


def assert_terminal_given_back(run):
    assert run.event("after") == run.event("before"), "terminal modes not restored:\n%s" % run.event("after-a")
    assert {"echo", "icanon"} <= faultlib.mode_flags(run.event("after-a"))
    assert run.cursor_visible(), "cursor left hidden; screen:\n%s" % run.text()


def full_report(vesko, root, args):
    return faultlib.run_plain(vesko, args, root).stdout


@pytest.fixture
def listing(scratch):
    root = os.path.join(scratch, "c")
    os.mkdir(root)
    big_tree(root)
    return root


@pytest.mark.parametrize("name,sig,key", ENDINGS, ids=[e[0] for e in ENDINGS])
def test_signal_in_the_middle_of_a_listing(vesko, job, scratch, listing, name, sig, key):
    whole = full_report(vesko, listing, ["*.*"])
    fifo = Fifo(scratch)
    run = job(["*.*"], listing, fifo.path)
    fifo.read_until(4096)
    assert blocked_writing(run.pid), "the program never waited on the full pipe"
    deliver(run, sig, key)
    how, code = ended_draining(run, fifo)
    assert (how, code) == ("exit", 128 + sig)
    assert_terminal_given_back(run)
    got = bytes(fifo.data)
    assert 0 < len(got) < len(whole) and whole.startswith(got), "the report is not the beginning of the whole report"


def test_ctrl_z_in_the_middle_of_a_listing(vesko, job, scratch, listing):
    whole = full_report(vesko, listing, ["*.*"])
    fifo = Fifo(scratch)
    run = job(["*.*"], listing, fifo.path)
    fifo.read_until(4096)
    assert blocked_writing(run.pid)
    run.send(b"\x1a")
    # The report is not read meanwhile: the stop must not wait for the pipe.
    assert run.wait_event("stopped", timeout=5) in ("19", "20")
    run.drain(done=run.cursor_visible)
    assert run.event("stopped-modes") == run.event("before"), "terminal not given back while stopped:\n%s" % run.event("stopped-a")
    assert run.cursor_visible(), "cursor hidden while stopped"
    run.resume()
    run.wait_event("continued")
    assert ended_draining(run, fifo) == ("exit", 0)
    assert_terminal_given_back(run)
    assert bytes(fifo.data) == whole


def test_closed_pipe_in_the_middle_of_a_listing(vesko, job, scratch, listing):
    fifo = Fifo(scratch)
    run = job(["*.*"], listing, fifo.path)
    fifo.read_until(4096)
    os.close(fifo.fd)  # the reader goes away, as `vesko ... | head` does
    assert run.ended(timeout=5) == ("exit", 128 + signal.SIGPIPE)
    assert "Runtime error" not in run.text(), "a closed pipe is no error to report"
    assert_terminal_given_back(run)


@pytest.fixture
def doomed(scratch):
    root = os.path.join(scratch, "c")
    os.mkdir(root)
    for name in ("a.tmp", "b.tmp", "c.tmp", "keep.txt"):
        with open(os.path.join(root, name), "w") as f:
            f.write(name)
    return root


def left(root):
    return sorted(os.listdir(root))


def wait_questions(run, n, timeout=10):
    deadline = time.monotonic() + timeout
    while run.text().count(QUESTION) < n:
        assert time.monotonic() < deadline and run.pump(0.05), "no question %d; screen:\n%s" % (n, run.text())


@pytest.mark.parametrize("name,sig,key", ENDINGS, ids=[e[0] for e in ENDINGS])
def test_signal_at_a_delete_question(job, scratch, doomed, name, sig, key):
    run = job(["*.tmp", "/D"], doomed, os.path.join(scratch, "report"))
    wait_questions(run, 1)
    run.send(b"y")
    wait_questions(run, 2)
    deliver(run, sig, key)
    assert run.ended(timeout=5) == ("exit", 128 + sig)
    assert_terminal_given_back(run)
    remaining = left(doomed)
    assert len(remaining) == 3 and "keep.txt" in remaining, "only the confirmed file may go: %r" % remaining


def test_ctrl_z_at_a_delete_question(job, scratch, doomed):
    run = job(["*.tmp", "/D"], doomed, os.path.join(scratch, "report"))
    wait_questions(run, 1)
    run.send(b"\x1a")
    assert run.wait_event("stopped", timeout=5) in ("19", "20")
    run.drain(done=run.cursor_visible)
    assert run.event("stopped-modes") == run.event("before"), "terminal not given back while stopped:\n%s" % run.event("stopped-a")
    assert run.cursor_visible(), "cursor hidden while stopped"
    assert len(left(doomed)) == 4
    run.resume()
    run.wait_event("continued")
    # The stop left a fresh line for the shell: the question is shown again
    # below. Raw again: one key, no Enter, answers it.
    wait_questions(run, 2)
    run.send(b"y")
    wait_questions(run, 3)
    assert len(left(doomed)) == 3
    run.send(b"\x1b")
    assert run.ended() == ("exit", 0)
    assert "--- Search Aborted ---" in run.text()
    assert_terminal_given_back(run)
    assert len(left(doomed)) == 3 and "keep.txt" in left(doomed)
