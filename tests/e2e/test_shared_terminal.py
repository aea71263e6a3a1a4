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
from pyte import modes as mo
from wcwidth import wcwidth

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


class WrappingScreen(harness.Screen):
    """A screen that wraps as terminals do a wide character that does not
    fit in the last column: that column stays empty."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.erased = []

    def draw(self, data):
        for char in data:
            if wcwidth(char) == 2 and self.cursor.x == self.columns - 1 and mo.DECAWM in self.mode:
                self.carriage_return()
                self.index()
            super().draw(char)

    # What each erase found on the cursor's row.
    def erase_in_line(self, how=0, private=False):
        self.erased.append(self.row_text(self.cursor.y))
        super().erase_in_line(how, private)

    def erase_in_display(self, how=0, *args, **kwargs):
        self.erased.append(self.row_text(self.cursor.y))
        super().erase_in_display(how, *args, **kwargs)


def start(vesko_bin, args, root, rows=25, columns=80, stdout_to_terminal=False, **env_changes):
    env = harness.make_env(root)
    for key, value in env_changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    run = harness.TerminalRun([vesko_bin] + list(args), env, root, rows=rows, columns=columns,
                              stdout_to_terminal=stdout_to_terminal)
    # Nothing has been read yet: the screen can still be exchanged.
    run.screen = WrappingScreen(columns, rows)
    run.stream = pyte.ByteStream(run.screen)
    run.screen.write_process_input = lambda data: run.child.send(data.encode("latin-1"))
    return run


@pytest.fixture
def runs():
    started = []
    yield started
    for run in started:
        run.close()


@pytest.fixture
def sixty(tree):
    for i in range(60):
        tree.file("sub/f%02d.txt" % i, size=i)
    tree.file("sub/g.tmp")
    tree.finish()
    return tree


@pytest.mark.parametrize("term_value", [None, "", "dumb"], ids=["unset", "empty", "dumb"])
def test_dumb_terminal_gets_plain_lines(vesko_bin, runs, sixty, term_value):
    run = start(vesko_bin, ["*.txt", "/B", "/N"], sixty.root, stdout_to_terminal=True, TERM=term_value)
    runs.append(run)
    run.wait_for_text("Pause / Esc quits")
    run.wait_for_key_read()
    run.send(b" ")
    run.wait_for_output(b"Pause / Esc quits", count=2)
    run.wait_for_key_read()
    run.send(b" ")
    assert run.wait_exit() == 0
    # No cursor control and no colour: not one escape sequence.
    assert b"\x1b" not in run.raw, run.raw[:400]
    # The terminal adds its CR to every line feed.
    shown = bytes(run.raw).replace(b"\r\r\n", b"\r\n")
    # No carriage return but in a line end: nothing is written over.
    assert b"\r" not in shown.replace(b"\r\n", b"")
    lines = shown.decode().split("\r\n")
    # Every match line once, the pause prompts on lines of their own.
    names = [line for line in lines if line.endswith(".txt")]
    assert sorted(names) == ["\\sub\\f%02d.txt" % i for i in range(60)], names
    assert lines.count("Pause / Esc quits") == 2
    # A page never holds more match lines than the screen shows.
    first = lines.index("Pause / Esc quits")
    second = lines.index("Pause / Esc quits", first + 1)
    assert len([n for n in lines[:first] if n.endswith(".txt")]) <= 23
    assert second - first - 1 <= 23, lines


def test_dumb_terminal_question_is_a_plain_line(vesko_bin, runs, sixty):
    run = start(vesko_bin, ["*.tmp", "/D"], sixty.root, TERM="dumb")
    runs.append(run)
    run.wait_for_text("DELETE (Y/N/Esc)?")
    run.wait_for_key_read()
    run.send(b"n")
    assert run.wait_exit() == 0
    assert b"\x1b" not in run.raw
    assert os.path.exists(sixty.path("sub/g.tmp"))


def test_empty_term_gets_no_colours_but_a_named_one_does(vesko_bin, runs, sixty):
    plain = start(vesko_bin, ["*.none"], sixty.root, TERM="")
    coloured = start(vesko_bin, ["*.none"], sixty.root, TERM="xterm")
    runs.extend([plain, coloured])
    assert plain.wait_exit() == 0 and coloured.wait_exit() == 0
    assert b"\x1b[9" not in plain.raw
    assert b"\x1b[9" in coloured.raw  # the banner's yellow and white


# A directory name whose wide character does not fit the last column of
# the first row: the terminal leaves that column empty, so the path takes
# three rows at 40 columns though its 80 columns would fill two.
WIDE_DIR = "a" * 38 + "\u672c" + "b" * 38


@pytest.mark.parametrize("rows,columns,name", [
    (12, 40, WIDE_DIR),
    (24, 80, "a" * 78 + "\u672c" + "b" * 78),
    (12, 40, "c" * 38),  # "\" + name + "\" exactly the width
    (12, 40, "d" * 78),  # exactly two rows
])
@pytest.mark.parametrize("report", ["redirected", "terminal"])
def test_no_progress_text_is_left_by_a_wrapped_line(vesko_bin, runs, tree, rows, columns, name, report):
    tree.dir(name)
    tree.file(name + "/" + name[:20] + ".txt")
    tree.finish()
    run = start(vesko_bin, ["*.none"], tree.root, rows=rows, columns=columns, LANG="C.UTF-8",
                stdout_to_terminal=report == "terminal")
    runs.append(run)
    assert run.wait_exit() == 0
    # The path was shown, and nothing of it stays.
    assert any(name[:10] in text for _, text in run.screen.snapshots), run.screen.snapshots
    for fragment in ("aaaa", "bbbb", "cccc", "dddd", "\u672c"):
        assert fragment not in run.text(), run.text()
    # Going back over the line went up no row too many: the banner above it
    # stands whole, and a report on the screen reads as its lines.
    shown = run.text().split("\n")
    assert shown[1:3] == ["VESKO  Ver. 3.1", "Env. Variable Not Set"], run.text()
    if report == "terminal":
        lines = ["Searching for *.none in all subdirectories", "", "", "0 file(s) found occupying 0 byte(s)"]
        rows_of = [line[i:i + columns] for line in lines for i in range(0, max(len(line), 1), columns)]
        header = next(i for i, row in enumerate(shown) if row.startswith("Searching for"))
        assert shown[header:] == rows_of, run.text()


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


# ---- Alt with any key at the pause ---------------------------------------------

@pytest.mark.parametrize("gap", [None, 0.002], ids=["one-write", "bytes-2ms-apart"])
@pytest.mark.parametrize("key", [b"\x1bO", b"\x1b[", b"\x1b.", b"\x1b]", b"\x1b\xc3\xa9", b"\x1bx", b"\x1b[A",
                                 b"\x1b[15~", b"\x1ba"],
                         ids=["alt-shift-o", "alt-[", "alt-.", "alt-]", "alt-e-acute", "alt-x", "up", "f5", "alt-a"])
def test_alt_with_any_key_at_the_pause_goes_on(term, tree, key, gap):
    # A serial line or a loaded remote session may deliver the bytes of one
    # key in reads of their own.
    for i in range(30):
        tree.file("m/f%02d.txt" % i)
    tree.finish()
    run = term(["*.txt", "/B"], tree.root, LANG="C.UTF-8", stdout_to_terminal=True)
    run.wait_for_text("Pause / Esc quits")
    assert run.wait_for_key_read()
    if gap is None:
        run.send(key)
    else:
        for i in range(len(key)):
            run.send(key[i:i + 1])
            time.sleep(gap)
    assert run.wait_exit() == 0
    assert "30 file(s) found occupying 0 byte(s)" in run.text(), run.text()
    assert "--- Search Aborted ---" not in run.text()


# ---- Resizes at the pause ------------------------------------------------------

def resize(run, rows, columns):
    """The terminal takes a new size, as xterm does it: rows dropped from
    the top when it shrinks (the cursor keeps its line), added below when it
    grows; then the program hears of it."""
    run.settle()
    screen = run.screen
    y = screen.cursor.y
    lost = max(0, screen.lines - rows)
    screen.resize(rows, columns)
    screen.cursor.y = max(0, y - lost)
    screen.cursor.x = min(screen.cursor.x, columns - 1)
    run.child.setwinsize(rows, columns)


PROMPT_TEXT = "Pause / Esc quits"


def seen_lines(run):
    return {line for line in run.lines() if line.startswith("\\m\\")}


@pytest.mark.parametrize("before,after", [((25, 80), (10, 60)), ((10, 60), (43, 132)), ((24, 80), (12, 40))],
                         ids=["shrink", "grow", "shrink-narrow"])
def test_resize_at_the_pause(vesko_bin, runs, tree, before, after):
    names = ["\\m\\f%03d.txt" % i for i in range(80)]
    for i in range(80):
        tree.file("m/f%03d.txt" % i)
    tree.finish()
    run = start(vesko_bin, ["*.txt", "/B", "/N"], tree.root, rows=before[0], columns=before[1],
                stdout_to_terminal=True)
    runs.append(run)
    run.wait_for_text(PROMPT_TEXT)
    assert run.wait_for_key_read()
    seen = seen_lines(run)
    resize(run, *after)
    pauses = 1
    while True:
        erased = len(run.screen.erased)
        run.send(b" ")
        count = run.raw.count(PROMPT_TEXT.encode())
        if not run.wait_until(lambda: run.raw.count(PROMPT_TEXT.encode()) > count or
                              b"file(s) found" in run.raw, "the next page"):
            break
        # The key erased the prompt where it stood.
        assert PROMPT_TEXT in run.screen.erased[erased:], run.screen.erased[erased:]
        if b"file(s) found" in run.raw:
            break
        assert run.wait_for_key_read()
        pauses += 1
        # The prompt stands once, on the row above the cursor: the one of
        # the page before was erased where it stood.
        lines = run.lines()
        assert lines.count(PROMPT_TEXT) == 1, run.text()
        assert lines[run.screen.cursor.y - 1] == PROMPT_TEXT, run.text()
        seen |= seen_lines(run)
    assert run.wait_exit() == 0
    seen |= seen_lines(run)
    # No match line scrolled away, and none was written over, before it
    # could be read.
    assert seen == set(names), sorted(set(names) - seen)
    assert pauses >= 2


# ---- A line exactly the screen's width -----------------------------------------

def test_lines_exactly_the_screens_width_fill_whole_pages(vesko_bin, runs, tree):
    # \m\ and a name of 77: each names-only line is 80 columns, one row.
    names = ["\\m\\" + ("%03d" % i) * 25 + "xx" for i in range(60)]
    for name in names:
        tree.file("m/" + name[3:])
    tree.finish()
    run = start(vesko_bin, ["*", "/B", "/N"], tree.root, rows=25, columns=80, stdout_to_terminal=True)
    runs.append(run)
    run.wait_for_text(PROMPT_TEXT)
    assert run.wait_for_key_read()
    seen = seen_lines(run)
    pages = [len(seen)]
    while True:
        erased = len(run.screen.erased)
        before = seen_lines(run)
        run.send(b" ")
        count = run.raw.count(PROMPT_TEXT.encode())
        run.wait_until(lambda: run.raw.count(PROMPT_TEXT.encode()) > count or b"file(s) found" in run.raw,
                       "the next page")
        assert PROMPT_TEXT in run.screen.erased[erased:]
        if b"file(s) found" in run.raw:
            break
        assert run.wait_for_key_read()
        lines = run.lines()
        assert lines.count(PROMPT_TEXT) == 1 and lines[run.screen.cursor.y - 1] == PROMPT_TEXT, run.text()
        shown = seen_lines(run)
        pages.append(len(shown - before))
        seen |= shown
    assert run.wait_exit() == 0
    seen |= seen_lines(run)
    assert seen == set(names)
    # Every line took one row: a page is the screen less the prompt and
    # the cursor's row.
    assert pages == [23, 23], pages


@pytest.mark.parametrize("after", [(10, 60), (43, 132)], ids=["shrink", "grow"])
def test_resize_at_a_question_keeps_the_lines_before_it(vesko_bin, runs, tree, after):
    tree.file("a/one.txt")
    tree.file("two.txt")
    tree.finish()
    # Header lines of names that find nothing fill the screen, so the
    # question stands on its bottom row, where a shrink keeps it.
    run = start(vesko_bin, ["/CD", "*.txt"] + ["none%02d.zz" % i for i in range(19)], tree.root,
                stdout_to_terminal=True)
    runs.append(run)
    run.wait_for_text("(Y/N/Esc)?")
    assert run.wait_for_key_read()
    resize(run, *after)
    run.send(b"n")
    run.wait_until(lambda: run.text().count("(Y/N/Esc)?") == 2, "the second question")
    assert run.wait_for_key_read()
    lines = [line for line in run.lines() if line]
    # The first match, its question answered on its own line, the second
    # match below it whole, and its question.
    assert lines[-4].endswith("\\a\\") and "one.txt" in lines[-4], lines
    assert lines[-3] == "CHANGE TO DIR (Y/N/Esc)?"
    assert "two.txt" in lines[-2] and lines[-2].endswith("  \\"), lines
    assert lines[-1] == "CHANGE TO DIR (Y/N/Esc)?"
    run.send(b"n")
    assert run.wait_exit() == 0
