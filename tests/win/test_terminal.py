"""vesko.exe at a terminal: Wine turns its console into terminal sequences
in a pseudo-terminal, which the e2e harness reads back as a screen."""

import os
import subprocess

import pytest

from harness import NORMAL, WHITE, YELLOW, wrapping_lines_tree
from pytest_shared import logical_lines, page_above, rows_taken

PROMPT = "Pause / Esc quits"
ABORTED = "--- Search Aborted ---"
DELETED = "----> File Deleted"


def test_banner_and_its_colours(term, tree):
    tree.file("A.TXT", size=6)
    tree.finish()
    run = term(["*.TXT"], tree.root)
    assert run.wait_exit() == 0
    lines = run.lines()
    row = next(i for i, line in enumerate(lines) if line.startswith("VESKO"))
    assert lines[row] == "VESKO  Ver. 3.2"
    assert run.colour_at(row, "VESKO") == {YELLOW}
    assert run.colour_at(row, "Ver. 3.2") == {WHITE}
    assert run.colour_at(row + 1, "Env. Variable Not Set") == {NORMAL}
    assert not run.cursor_hidden()
    assert b"A.TXT" in run.stdout()


def test_page_pause_and_esc_at_it(term, tree):
    for i in range(60):
        tree.file("d%d/p%03d.txt" % (i % 4, i), size=i)
    tree.finish()
    run = term(["*.txt", "/B"], tree.root, shared=True)
    assert run.wait_for_output(PROMPT.encode(), 1)
    assert run.settle()
    lines = run.lines()
    assert lines.index(PROMPT) == 23, run.text()
    assert run.cursor_hidden()
    run.send(b" ")
    assert run.wait_for_output(PROMPT.encode(), 2)
    assert run.settle()
    run.send("esc")
    assert run.wait_exit() == 0
    assert ABORTED in run.lines(), run.text()
    assert "file(s) found" not in run.text()
    assert not run.cursor_hidden()


def test_esc_during_a_walk(term, tree):
    for i in range(40):
        for j in range(40):
            os.makedirs(tree.path("d%02d/e%02d" % (i, j)))
    tree.file("n21.txt", size=1)
    names = ["n%02d" % i for i in range(22)]
    run = term(names, tree.root)
    assert run.wait_for_output(b"\\d03\\"), "the walk never got going"
    run.send("esc")
    assert run.wait_exit() == 0
    assert ABORTED in run.lines(), (run.text(), bytes(run.raw[-300:]), run.stdout()[-200:])
    assert b"file(s) found" not in run.stdout()
    assert not run.cursor_hidden()


def test_ctrl_c_ends_the_run_with_the_cursor_restored(term, tree):
    for i in range(40):
        for j in range(40):
            os.makedirs(tree.path("d%02d/e%02d" % (i, j)))
    run = term(["n%02d" % i for i in range(22)], tree.root)
    assert run.wait_for_output(b"\\d03\\"), "the walk never got going"
    assert run.cursor_hidden()
    run.send(b"\x03")
    assert run.wait_exit() == 130
    assert not run.cursor_hidden()
    assert b"file(s) found" not in run.stdout()


def at_the_question(term, tree):
    """A deletion of keep.tmp, its question shown and the console quiet."""
    tree.file("keep.tmp", size=1)
    tree.finish()
    run = term(["/D", "*.TMP"], tree.root)
    run.wait_for_text("(Y/N/Esc)")
    assert run.settle()
    return run


def test_ctrl_c_at_a_question_ends_the_wait(term, tree):
    run = at_the_question(term, tree)
    run.send(b"\x03")
    assert run.wait_exit() == 130
    assert os.path.exists(tree.path("keep.tmp"))
    assert not run.cursor_hidden()


def test_names_in_any_script_on_the_screen(term, tree):
    """The report on the console itself: names written as the console's
    own characters."""
    tree.file("Crème.txt", size=1)
    tree.file("日本語.txt", size=2)
    tree.finish()
    run = term(["*.TXT", "/N"], tree.root, shared=True)
    assert run.wait_exit() == 0
    lines = run.lines()
    assert "\\Crème.txt" in lines and "\\日本語.txt" in lines, run.text()


def test_delete_question(term, tree):
    """Y deletes, N keeps; a read-only file is asked for again, and Y
    clears its attribute so that it can go."""
    tree.file("keep.tmp", size=1)
    tree.file("SUB/gone.tmp", size=2)
    tree.file("SUB/DEEP/locked.tmp", size=3, mode=0o444)
    tree.finish()
    run = term(["/D", "*.TMP"], tree.root)
    # The walk reaches the deepest directory first, the root last.
    answers = [b"y", b"y", b"y", b"n"]  # locked: delete, read-only; gone; keep
    for count, key in enumerate(answers, 1):
        assert run.wait_until(lambda: run.raw.count(b"(Y/N/Esc)") >= count, "question %d" % count)
        assert run.settle()
        run.send(key)
    assert run.wait_exit() == 0
    assert os.path.exists(tree.path("keep.tmp"))
    assert not os.path.exists(tree.path("SUB/gone.tmp"))
    assert not os.path.exists(tree.path("SUB/DEEP/locked.tmp"))
    assert run.raw.count(DELETED.encode()) == 2
    assert b"2 file(s) deleted for 5 total byte(s)" in run.stdout()


def test_change_directory_with_vesko_cmd(term, wine, tree):
    """/CD answered Y at the match: vesko.cmd leaves cmd on its drive and
    in its directory."""
    tree.file("SUB/DEEP/C.TXT", size=1)
    tree.finish()
    script = wine.batch("cdtest.cmd", "@echo off\nC:\ncd \\windows\ncall S:\\vesko.cmd /CD C.TXT T:\\\n"
                        "echo status=%ERRORLEVEL%\necho now=%CD%\n")
    run = term([], tree.root, argv=["wine", "cmd", "/c", script], shared=True)
    run.wait_for_text("CHANGE TO DIR")
    assert run.settle()
    run.send(b"y")
    assert run.wait_exit() == 0
    text = run.text()
    assert "now=T:\\SUB\\DEEP" in text.upper().replace("NOW=", "now="), text
    assert "status=0" in text


def test_cursor_size_kept_by_the_console(term, wine, tree):
    """A terminal shows the cursor's visibility (checked above), not its
    size: a probe built on the same console code reads the size back from
    the console after hiding and giving back the cursor."""
    probe = os.path.join(os.path.dirname(wine.exe_argv([])[1]), "cursor_probe.exe")
    if not os.path.isfile(probe):
        pytest.skip("the cursor probe was not built")
    run = term([], tree.root, argv=["wine", probe], shared=True)
    assert run.wait_exit() == 0, run.text()
    assert "cursor checks done, 0 failed" in run.text(), run.text()


# ---- What the progress line leaves, what a page holds ---------------------------

SIZES = [(80, 25), (60, 10)]
SIZE_IDS = ["%dx%d" % size for size in SIZES]
BANNER = ["VESKO  Ver. 3.2", "Env. Variable Not Set"]


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_a_name_line_after_a_longer_progress_line(term, tree, size):
    tree.file("d/a.txt", size=1)
    tree.dir("d/subdir_x")
    tree.finish()
    columns, rows = size
    run = term(["a.txt", "/n"], tree.root, rows=rows, columns=columns, shared=True)
    assert run.wait_exit() == 0
    assert logical_lines(run.screen) == BANNER + ["Searching for a.txt in all subdirectories", "\\d\\a.txt",
                                           "1 file(s) found occupying 1 byte(s)"], run.text()


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_a_progress_line_over_several_rows_leaves_none_of_them(term, tree, size):
    # Each progress line takes two to five rows; the last one the fewest.
    for i in range(3):
        tree.dir("%s_%d/%s" % ("w" * 120, i, "v" * 100))
    tree.file("z.txt", size=2)
    tree.finish()
    columns, rows = size
    run = term(["z.txt", "/n"], tree.root, rows=rows, columns=columns, shared=True)
    assert run.wait_exit() == 0
    assert logical_lines(run.screen) == BANNER + ["Searching for z.txt in all subdirectories", "\\z.txt",
                                           "1 file(s) found occupying 2 byte(s)"], run.text()


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_a_page_of_lines_wider_than_the_screen_is_all_on_it(term, wine, tree, size):
    """At each pause every line written since the last one stands whole
    above the prompt, and the next would not have fitted."""
    rels = wrapping_lines_tree(tree, 40)
    _, out, _ = wine.run(["*.txt"], tree.root)
    order = [line for line in out.decode().splitlines() if line.startswith("    f")]
    assert len(order) == len(rels)
    columns, rows = size
    room = rows - 2  # the prompt's row and the empty row under it
    run = term(["*.txt", "/b"], tree.root, rows=rows, columns=columns, shared=True)
    done, pauses, last = 0, 0, None
    while True:
        # The next pause is a screen that differs from the last one's (the
        # key sent may not have been read yet), or the end.
        ended = not run.wait_until(lambda: run.settle() and PROMPT in run.lines() and run.lines() != last,
                                   "a pause or the end")
        lines = last = run.lines()
        if ended:
            break
        pauses += 1
        prompt = lines.index(PROMPT)
        shown = page_above(lines, prompt, order[done:], columns)
        assert shown > 0, "page %d lost lines:\n%s" % (pauses, run.text())
        end = done + shown
        if end < len(order):
            assert rows_taken(order[done:end + 1], columns) > room, "page %d paused early:\n%s" % (pauses, run.text())
        done = end
        run.send(b" ")
    assert run.wait_exit() == 0
    assert pauses >= 2, run.text()
    shown = logical_lines(run.screen)
    assert [line for line in order[done:] if line not in shown] == [], run.text()


# ---- Keys and ends ------------------------------------------------------------

def test_alt_with_a_key_at_the_pause_goes_on_and_esc_alone_ends(term, tree):
    for i in range(60):
        tree.file("f%03d.txt" % i)
    tree.finish()
    run = term(["*.txt", "/b", "/n"], tree.root, shared=True)
    assert run.wait_for_output(PROMPT.encode(), 1)
    assert run.settle()
    run.send(b"\x1bx")  # one write: the terminal's Esc and key together
    assert run.wait_for_output(PROMPT.encode(), 2)
    assert run.settle()
    assert ABORTED not in run.text()
    run.send("esc")
    assert run.wait_exit() == 0
    assert ABORTED in run.lines(), run.text()
    assert "file(s) found" not in run.text()


def test_ctrl_c_at_a_question_leaves_the_cursor_on_a_fresh_line(term, tree):
    run = at_the_question(term, tree)
    row = run.screen.cursor.y
    run.send(b"\x03")
    assert run.wait_exit() == 130
    assert (run.screen.cursor.x, run.screen.cursor.y) == (0, row + 1), run.text()
    assert run.lines()[row].endswith("(Y/N/Esc)?"), run.text()


@pytest.mark.parametrize("how", ["held open", "directory not writable"])
def test_a_read_only_file_whose_deletion_fails_stays_read_only(term, wine, tree, how, request):
    """Another program holds the file open without sharing its deletion,
    or its directory may not be written: both questions answered, the
    attribute cleared, the deletion fails, and the file is read-only
    again."""
    tree.file("SUB/locked.tmp", size=4, mode=0o444)
    holder = None
    if how == "held open":
        holder = subprocess.Popen(["wine", os.path.join(wine.helpers, "hold_file.exe"), "T:\\SUB\\locked.tmp"],
                                  cwd=tree.root, env=wine.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, start_new_session=True)
        assert holder.stdout.readline().strip() == b"holding", holder.stderr.read()
    else:
        request.getfixturevalue("permissions")
        tree.dir("SUB", mode=0o555)
    tree.finish()
    try:
        run = term(["/D", "locked.tmp"], tree.root)
        for count in (1, 2):
            assert run.wait_until(lambda: run.raw.count(b"(Y/N/Esc)") >= count, "question %d" % count)
            assert run.settle()
            run.send(b"y")
        status = run.wait_exit()
    finally:
        if holder:
            holder.stdin.close()
            holder.wait(timeout=60)
    assert status == 5
    assert "Runtime error 005 at deleting" in run.text(), run.text()
    assert DELETED not in run.text()
    assert os.stat(tree.path("SUB/locked.tmp")).st_mode & 0o777 == 0o444
