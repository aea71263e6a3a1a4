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
import pytest_shared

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


@pytest.fixture
def two_txt(tree):
    tree.file("a/one.txt")
    tree.file("two.txt")
    tree.finish()
    return tree


def test_dumb_terminal_question_ends_its_line_whatever_the_key(vesko_bin, runs, two_txt):
    run = start(vesko_bin, ["*.txt", "/CD"], two_txt.root, stdout_to_terminal=True, TERM="dumb")
    runs.append(run)
    run.wait_for_text("(Y/N/Esc)?")
    assert run.wait_for_key_read()
    run.send(b"x")  # neither Y, N nor Esc: the search goes on
    run.wait_until(lambda: run.raw.count(b"(Y/N/Esc)?") == 2, "the second question")
    assert run.wait_for_key_read()
    run.send(b"n")
    assert run.wait_exit() == 0
    lines = bytes(run.raw).replace(b"\r\r\n", b"\r\n").decode().split("\r\n")
    asked = [i for i, line in enumerate(lines) if "(Y/N/Esc)?" in line]
    assert len(asked) == 2, lines
    for i in asked:
        # The question alone on its line, the next match line on one of its own.
        assert lines[i] == "CHANGE TO DIR (Y/N/Esc)? ", lines
    assert lines[asked[0] + 1].endswith("  \\"), lines  # two.txt in the root
    assert lines[asked[1] + 1] == "", lines  # the empty line before the summary


def test_without_a_terminal_the_question_ends_its_line_before_the_message(plain, two_txt):
    run = plain(["*.txt", "/CD"], two_txt.root)
    assert run.exit_status == 6
    lines = run.stderr.decode().split("\n")
    asked = [i for i, line in enumerate(lines) if "(Y/N/Esc)?" in line]
    assert len(asked) == 1 and lines[asked[0]] == "CHANGE TO DIR (Y/N/Esc)? ", lines
    assert lines[asked[0] + 1].startswith("Runtime error 006 at reading a key"), lines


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
    assert shown[1:3] == ["VESKO  Ver. 3.2", "Env. Variable Not Set"], run.text()
    if report == "terminal":
        lines = ["Searching for *.none in all subdirectories", "", "", "0 file(s) found occupying 0 byte(s)"]
        rows_of = [line[i:i + columns] for line in lines for i in range(0, max(len(line), 1), columns)]
        header = next(i for i, row in enumerate(shown) if row.startswith("Searching for"))
        assert shown[header:] == rows_of, run.text()


# Twelve names of 249 letters: a path of some 3,000 characters, 75 rows at
# 40 columns.
TALL_NAMES = [chr(ord("a") + i) * 249 for i in range(12)]


@pytest.fixture
def tall_tree(tree):
    tree.file("/".join(TALL_NAMES) + "/x.txt")
    tree.finish()
    return tree


@pytest.mark.parametrize("report", ["redirected", "terminal"])
def test_a_progress_line_never_takes_more_rows_than_the_screen_less_one(vesko_bin, runs, tall_tree, report):
    run = start(vesko_bin, ["*.none"], tall_tree.root, rows=8, columns=40, stdout_to_terminal=report == "terminal")
    runs.append(run)
    assert run.wait_exit() == 0
    # The path's end was shown behind the cut mark, and going back to the
    # line's start never went up as far as the top of the screen.
    assert any(text.startswith("...") for _, text in run.screen.snapshots), run.screen.snapshots[-5:]
    ups = [int(n) for n in re.findall(rb"\x1b\[(\d+)A", bytes(run.raw))]
    assert ups and max(ups) <= 8 - 2, ups


@pytest.mark.parametrize("report", ["> /dev/null", ""], ids=["redirected", "terminal"])
def test_a_progress_line_leaves_no_row_in_the_scrollback(vesko_bin, tall_tree, report):
    env = harness.make_env(tall_tree.root)
    env["PATH"] = os.path.dirname(vesko_bin) + ":" + env["PATH"]
    env["PS1"] = "$ "
    env["HOME"] = tall_tree.root
    pane = pytest_shared.TmuxPane(["bash", "--norc", "--noprofile", "-i"], env, tall_tree.root, rows=8, columns=40)
    try:
        pane.send("vesko '*.none' %s; echo VSK\"\"DONE" % report)
        pane.send("Enter", literal=False)
        pane.wait_for(lambda rows: "VSKDONE" in rows, "the end of the run")
        shown = pane.screen(history=True)
        for name in TALL_NAMES:
            assert not any(name[:12] in row for row in shown), "\n".join(shown)
        assert "VESKO  Ver. 3.2" in shown
    finally:
        pane.close()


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
