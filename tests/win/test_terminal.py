"""vesko.exe at a terminal: Wine turns its console into terminal sequences
in a pseudo-terminal, which the e2e harness reads back as a screen."""

import os

import pytest

from harness import NORMAL, WHITE, YELLOW, TerminalRun

PROMPT = "Pause / Esc quits"
ABORTED = "--- Search Aborted ---"
DELETED = "----> File Deleted"


@pytest.fixture
def term(wine):
    runs = []

    def start(args, cwd, rows=25, shared=False, argv=None):
        run = TerminalRun(argv or wine.exe_argv(args), wine.env, cwd, rows=rows, timeout=60,
                          stdout_to_terminal=shared)
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.close()


def test_banner_and_its_colours(term, tree):
    tree.file("A.TXT", size=6)
    tree.finish()
    run = term(["*.TXT"], tree.root)
    assert run.wait_exit() == 0
    lines = run.lines()
    row = next(i for i, line in enumerate(lines) if line.startswith("VESKO"))
    assert lines[row] == "VESKO  Ver. 3.1"
    assert run.colour_at(row, "VESKO") == {YELLOW}
    assert run.colour_at(row, "Ver. 3.1") == {WHITE}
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


def test_ctrl_c_at_a_question_ends_the_wait(term, tree):
    tree.file("keep.tmp", size=1)
    tree.finish()
    run = term(["/D", "*.TMP"], tree.root)
    run.wait_for_text("(Y/N/Esc)")
    assert run.settle()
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
