"""Names holding control characters, C1 controls or bytes that are not valid
UTF-8: the terminal shows them without obeying them (no clear screen, no new
title, no colour, no bell, no cursor moves from a name), while the report
keeps their bytes."""

import os
import re

import pytest

# Each name carries one thing a terminal would obey, and a marker to find it.
HOSTILE = [
    b"clear\x1b[2J\x1b[Hx",       # clear the screen, cursor home
    b"title\x1b]0;pwned\x07x",    # set the window title (ends in BEL)
    b"red\x1b[31mx",              # foreground red
    b"bell\x07x",
    b"back\x08\x08\x08x",          # backspaces over what stands before
    b"ret\rx",                     # carriage return
    b"csi8\x9b2Jx",                # an 8-bit CSI: clear the screen
    b"csiu\xc2\x9b31mx",           # the same control encoded in UTF-8
    b"bad\xff\xfeutf8",            # not UTF-8 at all
]

# What the terminal must never receive from the program.
FORBIDDEN = [b"\x1b]0;pwned", b"\x1b[31m", b"\x07", b"\x08", b"\x9b"]


@pytest.fixture
def hostile(scratch):
    """Each hostile name as a directory (shown on the progress line) holding
    hit.txt, and as a file NAME.del."""
    root = os.path.join(scratch, "c").encode()
    os.mkdir(root)
    for name in HOSTILE:
        os.mkdir(os.path.join(root, name))
        open(os.path.join(root, name, b"hit.txt"), "w").close()
        open(os.path.join(root, name + b".del"), "w").close()
    return root.decode()


def assert_nothing_obeyed(run):
    screen = run.screen
    assert "VESKO  Ver. 3.2" in run.text(), "the screen was cleared by a name:\n%s" % run.text()
    assert screen.title == "", "a name set the title to %r" % screen.title
    colours = {ch.fg for row in screen.buffer.values() for ch in row.values() if ch.data.strip()}
    assert "red" not in colours, "a name changed the colour"
    for sequence in FORBIDDEN:
        assert sequence not in run.raw, "the terminal received %r from a name" % sequence


# The run's case changes the letters of an escape sequence too (2J, 2j):
# neither form may reach the terminal as a control.
@pytest.mark.parametrize("case", [[], ["/U"]], ids=["lower", "upper"])
def test_progress_line_shows_hostile_directory_names_inertly(job, scratch, hostile, case):
    report = os.path.join(scratch, "report")
    run = job(["hit.txt"] + case, hostile, report)
    assert run.ended() == ("exit", 0)
    assert_nothing_obeyed(run)
    with open(report, "rb") as f:
        data = f.read()
    for name in HOSTILE:
        # The report keeps the bytes (only /U changes letters).
        shown = name.upper() if case else name
        assert b"  \\" + shown + b"\\\r\n" in data, "report lost the bytes of %r" % name


def test_delete_question_shows_hostile_file_names_inertly(job, scratch, hostile):
    # With the log file the question's match line is shown on the screen.
    run = job(["*.del", "/D", "/L"], hostile, os.path.join(scratch, "stdout"), cwd=scratch)
    for n in range(1, len(HOSTILE) + 1):
        run.wait_text_count("(Y/N/Esc)?", n)
        run.send(b"n")
    assert run.ended() == ("exit", 0)
    assert_nothing_obeyed(run)
    assert all(os.path.exists(os.path.join(hostile.encode(), n + b".del")) for n in HOSTILE)
    with open(os.path.join(scratch, "VESKO.LOG"), "rb") as f:
        log = f.read()
    for name in HOSTILE:
        assert name + b".del" in log


def test_report_on_the_terminal_shows_hostile_names_inertly(job, scratch, hostile):
    # Standard output is the terminal itself: the report is shown there too.
    run = job(["*.del", "/F"], hostile, "/dev/tty")
    assert run.ended() == ("exit", 0)
    assert_nothing_obeyed(run)
    for name in HOSTILE:
        visible = re.match(rb"[a-z0-9]+", name).group().decode()
        assert visible + "?" in run.text() or visible + "\ufffd" in run.text(), \
            "the match of %r is not on the screen" % name
