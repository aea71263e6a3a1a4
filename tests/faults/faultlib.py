"""Runs the real vesko under hostile conditions and reads back what it did.

Two ways to run it: as a job in the foreground of a pseudo-terminal (under
jobshell.py, which notes the terminal's modes and how the job ended), its
output replayed through a terminal emulator and its standard output going to
a file or FIFO; or without any terminal, for report-only checks. Also reads
reports back: names-only lines, the summary, the runtime-error line.
"""

import functools
import os
import re
import signal
import subprocess
import tempfile
import time

import pexpect
import pyte

import pytest_shared

HERE = os.path.dirname(os.path.abspath(__file__))
JOBSHELL = os.path.join(HERE, "jobshell.py")
PYTHON = "/usr/bin/python3"

# The pause's prompt, and what a job-control shell writes while the job is
# stopped and on "fg" (fed to the emulator where no shell draws it).
PROMPT = "Pause / Esc quits"
SHELL_LINES = b"\r\n[1]+  Stopped                 vesko\r\n$ fg\r\nvesko\r\n"


def answering(run):
    """The emulated terminal answers the cursor-position query, as a real
    one does."""
    run.screen.write_process_input = lambda data: run.child.send(data.encode("latin-1"))
    return run


def settle(run, quiet=0.2):
    """Reads until the program has written nothing for `quiet` seconds."""
    while True:
        before = len(run.raw)
        if not run.pump(quiet) or len(run.raw) == before:
            return


def stop_and_resume(run, shown):
    """Ctrl-Z, the shell's lines on the screen, then "fg"; waits until the
    program has written `shown` once more."""
    before = run.raw.count(shown.encode())
    run.send(b"\x1a")
    assert run.wait_event("stopped", timeout=10) in ("19", "20")
    settle(run)
    run.stream.feed(SHELL_LINES)
    run.resume()
    run.wait_event("continued")
    run.wait_text_count(shown, before + 1)
    settle(run)


# Every run gets exactly this environment, plus the sanitizers' settings of
# a sanitized build, plus what the test adds. These tests compare runs with
# each other, never a date with an expected one: any fixed zone serves.
BASE_ENV = pytest_shared.base_env("UTC0")

# make_env(root, **extra): drive C: is `root`.
make_env = functools.partial(pytest_shared.make_env, BASE_ENV)


def run_plain(vesko, args, root, cwd=None, timeout=30, **env):
    """vesko `args` with drive C: at `root` and what `env` adds, without a
    controlling terminal (pytest_shared.run_plain)."""
    return pytest_shared.run_plain([vesko] + list(args), make_env(root, **env), cwd or root, timeout)


class JobRun:
    """vesko as the foreground job of a pseudo-terminal."""

    def __init__(self, vesko, args, root, output, cwd=None, rows=25, columns=80, timeout=20, **env):
        self.timeout = timeout
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        fd, self.control = tempfile.mkstemp(prefix="vesko-job-")
        os.close(fd)
        self.child = pexpect.spawn(PYTHON, [JOBSHELL, self.control, output, vesko] + list(args),
                                   env=make_env(root, **env), cwd=cwd or root,
                                   dimensions=(rows, columns), timeout=timeout)
        self.pid = int(self.wait_event("pid"))

    # ---- what the job shell noted

    def events(self):
        with open(self.control) as f:
            return [tuple(line.rstrip("\n").split(" ", 1)) + ("",) for line in f]

    def event(self, key, nth=1):
        found = [e[1] for e in self.events() if e[0] == key]
        return found[nth - 1] if len(found) >= nth else None

    def wait_event(self, key, nth=1, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while self.event(key, nth) is None:
            if time.monotonic() > deadline:
                raise AssertionError("no %r from the job within %ss; notes: %r; screen:\n%s"
                                     % (key, timeout or self.timeout, self.events(), self.text()))
            self.pump(0.05)
        return self.event(key, nth)

    def ended(self, timeout=None):
        """Waits for the end of the job: ("exit", N) or ("signal", N)."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            for key in ("exit", "signal"):
                value = self.event(key)
                if value is not None:
                    self.drain()
                    return key, int(value)
            if time.monotonic() > deadline:
                raise AssertionError("the job did not end within %ss; notes: %r; screen:\n%s"
                                     % (timeout or self.timeout, self.events(), self.text()))
            self.pump(0.05)

    def tty_modes(self):
        """The terminal's modes now, as `stty -a` shows them."""
        return subprocess.run(["stty", "-a", "-F", self.event("tty")], capture_output=True,
                              text=True).stdout

    # ---- the terminal

    def pump(self, wait):
        """Feeds what arrived within `wait` seconds to the emulator; False at EOF."""
        return pytest_shared.pump(self.child, self.raw, self.stream, wait)

    def drain(self, done=None, quiet=0.1, timeout=10):
        """Feeds the emulator what the job has still written: until the
        output has gone quiet and `done()` holds (when given), or the
        terminal is closed. Called once the job has stopped or ended, when
        all it wrote is waiting to be read."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            before = len(self.raw)
            if not self.pump(quiet):
                return
            if len(self.raw) == before and (done is None or done()):
                return

    def wait_text(self, text, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while text not in self.text():
            if time.monotonic() > deadline or not self.pump(0.05):
                raise AssertionError("%r never appeared; screen:\n%s" % (text, self.text()))

    def wait_text_count(self, text, n, timeout=None):
        """Waits until `text` has been shown n times (the screen may scroll)."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while self.raw.count(text.encode()) < n:
            if time.monotonic() > deadline or not self.pump(0.05):
                raise AssertionError("%r not shown %d times; screen:\n%s" % (text, n, self.text()))

    def send(self, data):
        self.child.send(data)

    def signal(self, sig):
        os.kill(self.pid, sig)

    def resume(self):
        """"fg": the job shell gives the stopped job the terminal and continues it."""
        os.kill(self.child.pid, signal.SIGUSR1)

    def text(self):
        return "\n".join(row.rstrip() for row in self.screen.display).rstrip("\n")

    def cursor_visible(self):
        return not self.screen.cursor.hidden

    def close(self):
        if self.child.isalive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.child.terminate(force=True)
        os.unlink(self.control)


def mode_flags(stty_a):
    """The words `stty -a` lists, such as "echo", "-echo", "icanon"."""
    return set(stty_a.replace(";", " ").split())


# ---- reports

SUMMARY = re.compile(rb"^(?P<count>[\d,]+) file\(s\) (found occupying|deleted for) (?P<bytes>[\d,]+) (total )?byte\(s\)$")


def split_at_crlf(data):
    """The report's lines split at CR LF, without them, asserting nothing of
    how they end: a report cut short keeps its last line."""
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def summary_of(data):
    """(count, bytes) of the summary line, or None."""
    for line in reversed(split_at_crlf(data)):
        m = SUMMARY.match(line)
        if m:
            return int(m.group("count").replace(b",", b"")), int(m.group("bytes").replace(b",", b""))
    return None


def names_only(data):
    """The match lines of a names-only report: everything between the header
    block's empty line and the summary's empty line."""
    lines = split_at_crlf(data)
    start = lines.index(b"") + 1 if b"" in lines else 0
    body = lines[start:]
    if len(body) >= 2 and SUMMARY.match(body[-1]) and body[-2] == b"":
        body = body[:-2]
    return body


def dos_path(rel):
    """The DOS form of a path below drive C:'s root ("a/b" -> "\\a\\b")."""
    return b"\\" + rel.replace(b"/", b"\\") if rel else b"\\"
