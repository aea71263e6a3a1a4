"""The terminal shared with other programs, as a person at an interactive
shell meets it: a pager downstream (`less` itself) keeps its keys and its
modes and leaves the shell's as they were; the reader of a pipe that prints
on the terminal never finds progress text among its lines; a question asked
from inside a pipeline takes the terminal for itself alone; help goes where
users look for it. (A dumb terminal: test_dumb_terminal.)"""

import os
import re
import time

import pexpect
import pyte
import pytest

import harness
from wrapping_run import start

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

    def open_shell(vesko_bin, root, **kw):
        s = Shell(vesko_bin, root, **kw)
        sessions.append(s)
        return s

    yield open_shell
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


@pytest.fixture
def three_hundred(tree):
    for i in range(300):
        tree.file("d%d/p%03d.txt" % (i % 5, i))
    tree.finish()
    return tree


@pytest.mark.parametrize("how", ["vesko '*.txt' /b | less", "VESKO=/B vesko '*.txt' | less"],
                         ids=["option", "variable"])
def test_page_break_into_less_pages_nothing_and_one_q_quits(vesko_bin, shell, three_hundred, how):
    # /B pauses only a report on the screen: into a pipe the run never waits
    # for a key that less would read first.
    sh = shell(vesko_bin, three_hundred.root)
    before = sh.modes()
    start = len(sh.raw)
    sh.type(how)
    sh.wait_until(lambda: sh.screen.display[-1].startswith(":") and "p0" in sh.text(), "the first page of less")
    # The cursor is the pager's to show: the run hid nothing.
    assert not sh.screen.cursor.hidden
    assert b"\x1b[?25l" not in sh.raw[start:]
    sh.child.send("G")  # the report's end
    sh.wait_until(lambda: "300 file(s) found occupying 0 byte(s)" in sh.text(), "the end of the report")
    assert "Pause / Esc quits" not in sh.raw[start:].decode("utf-8", "replace")
    sh.child.send("q")
    sh.wait_done()
    assert sh.modes() == before


def test_reader_that_prints_on_the_terminal_gets_no_progress_text(vesko_bin, shell, tree):
    # A walk of many folders and no match: everything on the terminal but
    # the report's lines and the reader's own is the run's progress.
    for i in range(400):
        tree.dir("dirs/a%02d/directory_leaf%02d" % (i // 20, i % 20))
    tree.finish()
    sh = shell(vesko_bin, tree.root)
    out = sh.run("vesko {a..v}.zzz | (sleep 1; echo READER-SAYS-HELLO; cat)")
    assert "READER-SAYS-HELLO" in [line.strip("\r") for line in out.split("\n")], out
    assert "22 file(s) found" not in out  # one summary for all of them
    assert "0 file(s) found occupying 0 byte(s)" in out
    for fragment in ("dirs", "directory_leaf", "\x1b[?25l", "\x1b[K", "\x1b[2J"):
        assert fragment not in out, fragment
    # The banner, as plain lines on standard error, and the report's lines.
    assert "VESKO  Ver. 3.2" in out and "Searching for a.zzz in all subdirectories" in out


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


@pytest.mark.parametrize("keys", [b"nx", b"n\x1b"], ids=["no-then-other", "no-then-esc"])
def test_a_filters_question_takes_the_terminal_for_itself_alone(vesko_bin, shell, two_txt, keys):
    # Into a pipe the run reads keys for its questions only, one by one
    # without Enter, and gives the terminal's modes back after each.
    sh = shell(vesko_bin, two_txt.root)
    before = sh.modes()
    start = len(sh.raw)
    sh.type("vesko '*.txt' /cd | cat; echo status=${PIPESTATUS[0]}")
    for n in range(1, len(keys) + 1):
        sh.wait_until(lambda: sh.raw.count(b"(Y/N/Esc)?", start) == n, "question %d" % n)
        sh.child.send(keys[n - 1:n])
    sh.wait_done()
    out = sh.raw[start:].decode("utf-8", "replace")
    assert "status=0" in out
    assert ("--- Search Aborted ---" in out) == (keys[-1:] == b"\x1b"), out
    assert ("2 file(s) found" in out) == (keys[-1:] != b"\x1b"), out
    assert sh.modes() == before


def test_ctrl_c_at_a_filters_question_ends_it_and_gives_the_modes_back(vesko_bin, shell, two_txt):
    sh = shell(vesko_bin, two_txt.root)
    before = sh.modes()
    start = len(sh.raw)
    sh.child.send("vesko '*.txt' /cd | cat\r")
    sh.wait_until(lambda: b"(Y/N/Esc)?" in sh.raw[start:], "the question")
    asked = len(sh.raw)
    sh.child.send("\x03")
    # The pipeline ends, and bash drops the rest of the line with it.
    sh.wait_until(lambda: PROMPT.encode() in sh.raw[asked:], "the prompt")
    assert "2 file(s) found" not in sh.raw[start:].decode("utf-8", "replace")
    assert sh.modes() == before


def test_help_goes_to_standard_output_and_leaves_the_screen(vesko_bin, runs, tree):
    from test_screens import USAGE, banner
    run = start(vesko_bin, ["--help"], tree.root)
    runs.append(run)
    assert run.wait_exit() == 0
    assert run.raw == b"", "the screen is left as it was: %r" % run.raw
    text = run.stdout().decode()
    assert text.split("\n")[:len(banner()) + len(USAGE)] == banner() + USAGE
    assert "\x1b" not in text and "\r" not in text
    for words in ("--null", "xargs -0", "less", "TERM unset, empty or dumb"):
        assert words in text, words


def test_help_through_a_pipe_and_into_a_file(vesko_bin, tree, tmp_path):
    import subprocess
    env = harness.make_env(tree.root)
    found = subprocess.run("%s --help | grep Options" % vesko_bin, shell=True, env=env,
                           capture_output=True, text=True, timeout=30)
    assert found.returncode == 0 and "Options:" in found.stdout
    target = tmp_path / "f"
    with open(target, "wb") as f:
        status = subprocess.run([vesko_bin, "--help"], env=env, stdout=f, timeout=30).returncode
    assert status == 0
    assert "Command Syntax:" in target.read_text()
