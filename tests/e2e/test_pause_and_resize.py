"""The pause and the question on a terminal that changes under them: Alt
with any key, however its bytes arrive; a resize at the pause or at a
question; lines exactly the screen's width, which fill whole pages."""

import time

import pytest

from wrapping_run import start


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
