"""The terminal shared with other programs, as a person at an interactive
shell meets it: a pager downstream (`less` itself) keeps its keys and its
modes and leaves the shell's as they were; the reader of a pipe that prints
on the terminal never finds progress text among its lines; a dumb terminal
gets plain lines; help goes where users look for it."""

import os
import re
import time

import pexpect
import pyte
import pytest

import harness

PROMPT = "VSKPROMPT> "


class Shell:
    """An interactive bash with job control in a pseudo-terminal, its screen
    read back through the terminal emulator."""

    def __init__(self, vesko_bin, root, rows=25, columns=80, **extra):
        env = harness.make_env(root, **extra)
        env["HOME"] = root
        env["PATH"] = os.path.dirname(vesko_bin) + ":" + env["PATH"]
        env["PS1"] = PROMPT
        env["PROMPT_COMMAND"] = ""
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        self.child = pexpect.spawn("bash", ["--norc", "--noprofile", "-i"], env=env, cwd=root,
                                   dimensions=(rows, columns), timeout=20)
        self.child.delaybeforesend = None
        # Like a real terminal, it answers the cursor-position query.
        self.screen.write_process_input = lambda data: self.child.send(data.encode("latin-1"))
        self.done = 0
        self.wait_until(lambda: PROMPT.encode() in self.raw, "the first prompt")

    def pump(self, wait=0.05):
        try:
            data = self.child.read_nonblocking(65536, timeout=wait)
        except pexpect.TIMEOUT:
            return
        self.raw += data
        self.stream.feed(data)

    def wait_until(self, done, what, timeout=20):
        deadline = time.monotonic() + timeout
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError("%s never came; screen:\n%s" % (what, self.text()))
            self.pump()

    def type(self, line):
        """Types a command line followed by a sentinel, whose output (unlike
        its echo) shows that the line has ended."""
        self.done += 1
        self.child.send('%s; echo __D""ONE_%d__\r' % (line, self.done))

    def wait_done(self):
        tag = b"__DONE_%d__" % self.done
        self.wait_until(lambda: tag in self.raw, tag.decode())
        self.wait_until(lambda: self.raw.rfind(PROMPT.encode()) > self.raw.rfind(tag), "the prompt")

    def run(self, line):
        """Runs a command line to its end; returns what it printed."""
        start = len(self.raw)
        self.type(line)
        self.wait_done()
        return self.raw[start:].decode("utf-8", "replace")

    def text(self):
        return "\n".join(row.rstrip() for row in self.screen.display).rstrip("\n")

    def modes(self):
        out = self.run("stty -a")
        return set(re.findall(r"(?<![\w-])-?[a-z]+\d?(?![\w-])", out))

    def close(self):
        self.child.close(force=True)


@pytest.fixture
def shell():
    sessions = []

    def start(vesko_bin, root, **kw):
        s = Shell(vesko_bin, root, **kw)
        sessions.append(s)
        return s

    yield start
    for s in sessions:
        s.close()


@pytest.fixture
def many_dat(tree):
    # Deep directories with long names: the progress line is long and wraps.
    deep = "a_directory_name_long_enough_to_show_in_progress/" * 2
    for i in range(196):
        tree.file("%sd%02d/f%03d.dat" % (deep, i % 7, i), size=i)
    tree.finish()
    return tree


@pytest.mark.parametrize("attempt", range(4))
def test_less_downstream_keeps_its_keys_and_the_shells_modes(vesko_bin, shell, many_dat, attempt):
    sh = shell(vesko_bin, many_dat.root)
    before = sh.modes()
    assert "icanon" in before and "echo" in before
    start = len(sh.raw)
    sh.type("vesko /n '*.dat' | less")
    # The report is paged: the first page and less's prompt.
    sh.wait_until(lambda: sh.raw.count(b"f0", start) > 5 and sh.screen.display[-1].startswith(":"),
                  "the first page of less")
    sh.child.send("j")
    sh.child.send("j")
    # One q, no Enter: less reads keys one by one, and vesko read none of them.
    sh.child.send("q")
    sh.wait_done()
    assert sh.modes() == before


def test_closed_pipe_leaves_no_progress_text(vesko_bin, shell, tree):
    # More report than the report's block and the pipe hold: vesko is still
    # walking when head has gone.
    deep = "a_directory_name_long_enough_to_show_in_progress/" * 2
    for i in range(2000):
        tree.file("%sd%02d/f%04d.dat" % (deep, i % 40, i))
    tree.finish()
    sh = shell(vesko_bin, tree.root)
    out = sh.run("vesko '*.dat' | head -1; echo status=${PIPESTATUS[0]}")
    assert "status=141" in out
    screen = sh.text()
    assert "Searching for *.dat in all subdirectories" in screen
    assert "progress" not in screen, screen
