"""Runs the real vesko binary as a user would and reads back what it showed.

Two ways to run it: in a pseudo-terminal of a chosen size, whose output is
replayed through a terminal emulator (screen text, colours, cursor state),
with standard output captured separately in a file; or without any terminal,
for report-only checks. The fixture trees (fixture_trees.py) and the report
lines a tree must produce (expected_report.py) are kept beside it and can be
taken from here as well.
"""

import functools
import os
import subprocess
import tempfile
import time

import pexpect
import pyte
from pyte import graphics

import pytest_shared
from pytest_shared import PlainRun, run_plain  # noqa: F401
from expected_report import (Expected, attr_letters, check_walk_order, columns, dir_column,  # noqa: F401
                             match_line, report_lines, shown_dir_of, shown_name, size_of, split_report,
                             walked_dirs)
from fixture_trees import (DEFAULT_MTIME, Tree, bind_mounted, copy_binary_for, dos_time, files_in,  # noqa: F401
                           make_deep_chain, wrapping_lines_tree)

# Keys as a terminal sends them.
KEYS = {
    "esc": b"\x1b",
    "enter": b"\r",
    "up": b"\x1b[A",
    "down": b"\x1b[B",
    "right": b"\x1b[C",
    "left": b"\x1b[D",
}

# The PC colour numbers the program uses, as the terminal shows them.
NORMAL, YELLOW, WHITE = 7, 14, 15

NOBODY = 65534

# Every run gets exactly this environment plus what the test adds. Its
# zone is not UTC's, so that a date shown in UTC where local time is due
# differs from the expected line.
BASE_ENV = pytest_shared.base_env("VST+5")

# make_env(root, **extra): drive C: is the fixture tree.
make_env = functools.partial(pytest_shared.make_env, BASE_ENV)


class Screen(pyte.Screen):
    """A pyte screen that also remembers what a run did over time.

    - `snapshots`: (row, text) of the cursor's row each time the program
      cleared to the end of a line or returned the carriage, which is how a
      progress line is written and then left for the next text to overwrite;
    - `drawn_while_visible`: whether any visible text was drawn while the
      cursor was shown;
    - bright colours (SGR 90-97) kept apart from bold, which pyte merges.
    """

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.snapshots = []
        self.drawn_while_visible = False

    def _snapshot(self):
        row = self.cursor.y
        self.snapshots.append((row, self.row_text(row)))

    def row_text(self, row):
        line = self.buffer[row]
        return "".join(line[x].data for x in range(self.columns)).rstrip()

    def draw(self, data):
        if data.strip() and not self.cursor.hidden:
            self.drawn_while_visible = True
        super().draw(data)

    def carriage_return(self):
        self._snapshot()
        super().carriage_return()

    def erase_in_line(self, how=0, private=False):
        self._snapshot()
        super().erase_in_line(how, private)

    def select_graphic_rendition(self, *attrs):
        bright = None
        plain = []
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            if attr in (graphics.FG_256, graphics.BG_256):
                step = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                plain.extend(attrs[i:i + step])
                i += step
                continue
            if attr in graphics.FG_AIXTERM:
                bright = graphics.FG_AIXTERM[attr]
                plain.append(attr - 60)
            else:
                if attr == 0 or attr in graphics.FG_ANSI:
                    bright = None
                plain.append(attr)
            i += 1
        super().select_graphic_rendition(*plain)
        if bright is not None:
            self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + bright)


def colour_number(char):
    """The PC colour a character shows in: 7, 14 or 15, else a description."""
    fg = char.fg
    bright = char.bold or fg.startswith("bright")
    base = fg[len("bright"):] if fg.startswith("bright") else fg
    if base == "default" and not bright:
        return NORMAL
    if base == "brown" and bright:
        return YELLOW
    if base == "white" and bright:
        return WHITE
    return fg + ("+bold" if char.bold else "")


class TerminalRun:
    """The program running in a pseudo-terminal.

    Standard output goes to a file (`stdout_path`), not to the terminal, so
    the report can be compared byte for byte and the screen holds only what
    the program writes to its terminal.
    """

    def __init__(self, argv, env, cwd, rows=25, columns=80, timeout=20,
                 stdout_to_terminal=False):
        self.timeout = timeout
        self.screen = Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        self.exit_status = None
        self.signal_status = None
        fd, self.stdout_path = tempfile.mkstemp(prefix="vesko-stdout-")
        os.close(fd)
        out_path = self.stdout_path

        def redirect_stdout():
            out = os.open(out_path, os.O_WRONLY | os.O_TRUNC)
            os.dup2(out, 1)
            os.close(out)

        # With `stdout_to_terminal` the report shares the screen, as when
        # the user does not redirect it; `stdout()` then stays empty.
        self.child = pexpect.spawn(
            argv[0], list(argv[1:]), env=env, cwd=cwd,
            dimensions=(rows, columns),
            preexec_fn=None if stdout_to_terminal else redirect_stdout,
            timeout=timeout)
        self.child.delaybeforesend = None  # keys and answers go at once
        # Like a real terminal, answer the program's queries (the cursor
        # position report) on its input.
        self.screen.write_process_input = (
            lambda data: self.child.send(data.encode("latin-1")))

    def _pump(self, wait):
        """Reads what the program wrote within `wait` seconds; False at EOF."""
        return pytest_shared.pump(self.child, self.raw, self.stream, wait)

    def send(self, keys):
        """Types keys: bytes, or names from KEYS."""
        if isinstance(keys, str):
            keys = KEYS[keys]
        self.child.send(keys)

    def wait_for_text(self, text, timeout=None):
        """Waits until `text` stands somewhere on the screen."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while text not in "\n".join(self.screen.display):
            if time.monotonic() > deadline:
                raise AssertionError(
                    "%r never appeared; screen:\n%s" % (text, self.text()))
            if not self._pump(0.05):
                if text in "\n".join(self.screen.display):
                    break
                raise AssertionError(
                    "the program ended before %r appeared; screen:\n%s"
                    % (text, self.text()))

    def wait_until(self, done, what="the awaited output", timeout=None):
        """Reads what the program writes until `done()` holds; False if the
        program ended before."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError(
                    "%s never came; screen:\n%s" % (what, self.text()))
            if not self._pump(0.05):
                return done()
        return True

    def wait_for_output(self, data, count=1, timeout=None):
        """Waits until the program has written `data` (bytes) to the terminal
        `count` times in all; False if it ended before."""
        return self.wait_until(lambda: self.raw.count(data) >= count,
                               "%r written %d times" % (data, count), timeout)

    def wait_for_key_read(self, timeout=None):
        """Reads what the program writes until it waits for a key without
        a time limit (at a pause or a question), as the kernel reports its
        blocking call; a key sent next is then the one it waits for, not
        one the abort poll takes. False if the program ended before."""
        def waiting():
            try:
                with open("/proc/%d/syscall" % self.child.pid) as f:
                    call = f.read().split()
            except OSError:
                return False
            # poll(fds, n, -1) (the int shows in the low 32 bits), or
            # ppoll(fds, n, NULL, ...); x86-64 numbers.
            return len(call) > 3 and (
                (call[0] == "7" and int(call[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF)
                or (call[0] == "271" and int(call[3], 16) == 0))
        if not self.wait_until(waiting, "a wait for a key", timeout):
            return False
        # What it wrote before it blocked may not all have been read yet.
        self._drain()
        return True

    def _drain(self):
        """Reads everything already written; the program is blocked."""
        while True:
            before = len(self.raw)
            if not self._pump(0) or len(self.raw) == before:
                return

    def settle(self, quiet=0.1):
        """Reads on until the program has written nothing for `quiet`
        seconds, as when it waits for a key; False if it ended."""
        while True:
            before = len(self.raw)
            if not self._pump(quiet):
                return False
            if len(self.raw) == before:
                return True

    def read_to_hangup(self, timeout=30):
        """Reads what the program wrote up to the terminal's hang-up."""
        def take(data):
            self.raw += data
            self.stream.feed(data)
        pytest_shared.read_to_hangup(self.child.child_fd, take, timeout)

    def wait_exit(self, timeout=None):
        """Reads everything until the program ends; returns its exit status."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while self._pump(0.05):
            if time.monotonic() > deadline:
                self.child.terminate(force=True)
                raise AssertionError(
                    "the program did not end within %ss; screen:\n%s"
                    % (timeout or self.timeout, self.text()))
        self.child.close()
        self.exit_status = self.child.exitstatus
        self.signal_status = self.child.signalstatus
        return self.exit_status

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read()

    def lines(self):
        """The screen's rows without their trailing blanks."""
        return [row.rstrip() for row in self.screen.display]

    def text(self):
        return "\n".join(self.lines()).rstrip("\n")

    def colours(self, row, start, end):
        """The colours of the visible characters of row[start:end]."""
        line = self.screen.buffer[row]
        return {colour_number(line[x]) for x in range(start, end)
                if line[x].data.strip()}

    def colour_at(self, row, text):
        """The colours of `text` where it first stands in the row."""
        start = self.screen.display[row].find(text)
        assert start >= 0, "%r not in row %d: %r" % (
            text, row, self.screen.display[row])
        return self.colours(row, start, start + len(text))

    def cursor_hidden(self):
        return self.screen.cursor.hidden

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        try:
            os.unlink(self.stdout_path)
        except FileNotFoundError:
            pass


def as_user(argv, uid):
    """argv run under another user id when we are root (setpriv)."""
    if uid is None or os.geteuid() != 0:
        return list(argv)
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid,
            "--clear-groups"] + list(argv)


def run_redirected(binary, args, root, stdout, stderr=subprocess.PIPE):
    """Runs the program at the top of the tree `root` (drive C:) without a
    terminal, its output redirected as a shell does: standard output to
    the open file `stdout`, standard error to `stderr` (captured unless
    told). The finished process."""
    return pytest_shared.run_detached([binary] + list(args), make_env(root), root, 30, stdout=stdout, stderr=stderr)


def terminal_report(run, root, to_log):
    """The report of a run in a pseudo-terminal: VESKO.LOG at `root` under
    /L, where standard output must have stayed empty; else standard output."""
    if not to_log:
        return run.stdout()
    assert run.stdout() == b""
    with open(os.path.join(root, "VESKO.LOG"), "rb") as f:
        return f.read()
