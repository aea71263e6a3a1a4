"""The terminal as a person sees it, at the sizes people use: the progress
line leaves nothing behind under the next output (report lines on the same
screen, questions, the pause prompt), a page holds every line written since
the previous pause however many rows each takes, and the terminal is asked
for the cursor's place at most once a page."""

import pytest

import pytest_shared
from harness import Expected, TerminalRun, make_env, report_lines, wrapping_lines_tree

SIZES = [(80, 25), (100, 30), (60, 10), (132, 43)]
SIZE_IDS = ["%dx%d" % size for size in SIZES]
PROMPT = "Pause / Esc quits"
QUERY = b"\x1b[6n"
BANNER = ["", "VESKO  Ver. 3.2", "Env. Variable Not Set"]


@pytest.fixture
def shared_screen(vesko_bin):
    """The program with its report on the terminal, not redirected."""
    def start(args, root, size, **kw):
        columns, rows = size
        return TerminalRun([vesko_bin] + list(args), make_env(root), root,
                           rows=rows, columns=columns, **kw)

    yield from pytest_shared.closed_at_end(start)


def finish(run, timeout=30):
    """Reads everything the program wrote, to the terminal's hang-up, then
    returns its exit status."""
    run.read_to_hangup(timeout)
    return run.wait_exit()


def assert_screen_holds_only(run, wanted):
    """Every line on the screen is a wanted line whole: no row holds a
    fragment of a progress line."""
    shown = pytest_shared.logical_lines(run.screen)
    assert shown == [line for line in wanted if line], run.text()


# ---- Stale progress text ----------------------------------------------------

@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_short_name_line_after_a_longer_progress_line(shared_screen, tree, size):
    tree.file("d/a.txt", size=1)
    tree.dir("d/subdir_x")
    tree.finish()
    run = shared_screen(["a.txt", "/n"], tree.root, size, stdout_to_terminal=True)
    assert finish(run) == 0
    assert_screen_holds_only(run, BANNER + [
        "Searching for a.txt in all subdirectories", "\\d\\a.txt",
        "1 file(s) found occupying 1 byte(s)"])


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_full_line_after_a_long_directory_without_matches(shared_screen, tree, size):
    tree.file("e/b.txt", size=3)
    tree.dir("e/this_is_a_rather_long_directory_name_without_matches")
    tree.finish()
    run = shared_screen(["b.txt"], tree.root, size, stdout_to_terminal=True)
    assert finish(run) == 0
    expected = Expected(tree.root).add("e/b.txt")
    assert_screen_holds_only(run, BANNER + [
        "Searching for b.txt in all subdirectories"] + expected.lines() + [expected.summary()])


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_progress_line_over_several_rows_leaves_none_of_them(shared_screen, tree, size):
    # Each progress line takes two to five rows; the last is the shortest.
    long_names = ["%s_%d" % ("w" * 120, i) for i in range(3)]
    for name in long_names:
        tree.dir("%s/%s" % (name, "v" * 100))
    tree.file("z.txt", size=2)
    tree.finish()
    run = shared_screen(["z.txt", "/n"], tree.root, size, stdout_to_terminal=True)
    assert finish(run) == 0
    assert_screen_holds_only(run, BANNER + [
        "Searching for z.txt in all subdirectories", "\\z.txt",
        "1 file(s) found occupying 2 byte(s)"])


@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_question_after_a_long_progress_line_stands_alone(term, tree, size):
    # The report goes to a file: the question follows the progress line of
    # the deepest directory directly on the screen.
    tree.file("q.txt")
    tree.dir("%s/%s" % ("p" * 90, "q" * 70))
    tree.finish()
    columns, rows = size
    run = term(["q.txt", "/cd"], tree.root, rows=rows, columns=columns)
    question = "CHANGE TO DIR (Y/N/Esc)?"
    run.wait_for_text(question)
    assert run.settle()
    row = run.screen.cursor.y
    assert run.lines()[row] == question, run.text()
    assert not any(run.lines()[row + 1:]), run.text()
    run.send(b"n")
    assert finish(run) == 0
    assert not any("ppp" in line or "qqq" in line for line in run.lines()), run.text()


# ---- Pages ---------------------------------------------------------------------

@pytest.mark.parametrize("size", SIZES, ids=SIZE_IDS)
def test_every_line_of_a_page_is_on_the_screen_at_its_pause(shared_screen, plain, tree, size):
    count = 90
    wrapping_lines_tree(tree, count)
    # The order of the report, from a run without a terminal.
    order = [line for line in report_lines(plain(["*.txt"], tree.root).stdout)
             if line.startswith("    f")]
    assert len(order) == count
    columns, rows = size
    room = rows - 2  # the prompt's row and the empty bottom row
    run = shared_screen(["*.txt", "/b"], tree.root, size, stdout_to_terminal=True)
    done, pauses = 0, 0
    while True:
        # The next pause is the prompt written once more (the one standing
        # may still be the last page's, the key not yet read), or the end.
        run.wait_until(lambda: run.raw.count(PROMPT.encode()) > pauses or b"file(s) found" in run.raw,
                       "a pause or the end")
        if run.raw.count(PROMPT.encode()) == pauses:
            break
        lines = run.lines()
        assert PROMPT in lines, run.text()
        pauses += 1
        prompt_row = lines.index(PROMPT)
        n = pytest_shared.page_above(lines, prompt_row, order[done:], columns)
        # Every line written since the previous pause is there, whole.
        assert n > 0, "page %d lost lines:\n%s" % (pauses, run.text())
        end = done + n
        assert end == len(order) or run.raw.count(order[end].encode()) == 0, \
            "page %d: a line after the last one shown was written:\n%s" % (pauses, run.text())
        # And the page is full: the next line would not have fitted.
        if end < len(order):
            assert pytest_shared.rows_taken(order[done:end + 1], columns) > room, \
                "page %d paused early:\n%s" % (pauses, run.text())
        done = end
        run.send(b" ")
    assert finish(run) == 0
    assert pauses >= 1
    assert PROMPT not in run.text()
    # At most one cursor query a page.
    assert run.raw.count(QUERY) <= pauses + 1, run.raw.count(QUERY)


def test_lines_that_fit_one_row_keep_pages_of_23(shared_screen, tree):
    rels = ["f%03d.txt" % i for i in range(50)]
    for rel in rels:
        tree.file(rel)
    tree.finish()
    run = shared_screen(["*.txt", "/b", "/n"], tree.root, (80, 25), stdout_to_terminal=True)
    for pause in (1, 2):
        assert run.wait_for_output(PROMPT.encode(), pause)
        assert run.settle()
        lines = run.lines()
        assert lines[23] == PROMPT, run.text()
        page = lines[:23]
        assert all(line.startswith("\\f") for line in page), run.text()
        run.send(b" ")
    assert finish(run) == 0
    assert run.raw.count(QUERY) <= 3


# ---- Alt with a key ------------------------------------------------------------

@pytest.mark.parametrize("alt", [b"\x1bx", b"\x1bQ", b"\x1b7"], ids=["alt-x", "alt-shift-q", "alt-7"])
def test_alt_with_a_key_at_the_pause_goes_on_and_esc_alone_ends(term, tree, alt):
    for i in range(60):
        tree.file("f%03d.txt" % i)
    tree.finish()
    run = term(["*.txt", "/b", "/n"], tree.root, stdout_to_terminal=True)
    run.wait_for_output(PROMPT.encode(), 1)
    assert run.settle()
    run.send(alt)  # one write: the terminal's Esc and key together
    run.wait_for_output(PROMPT.encode(), 2)
    assert run.settle()
    assert "--- Search Aborted ---" not in run.text()
    run.send(b"\x1b")
    assert finish(run) == 0
    assert "--- Search Aborted ---" in run.text()
    assert b"file(s) found" not in run.raw


def test_esc_at_a_pause_before_a_wide_line_ends_with_the_message(shared_screen, tree):
    # Lines of two rows each: after 11 of them the twelfth does not fit and
    # is held back by the pause; after Esc it does not come under the abort
    # message.
    for i in range(30):
        tree.file("%s/f%03d.txt" % ("d" * 40, i))
    tree.finish()
    run = shared_screen(["*.txt", "/b"], tree.root, (80, 25), stdout_to_terminal=True)
    run.wait_for_text(PROMPT)
    assert run.settle()
    above = [line for line in run.lines() if line]
    assert len(above) == 2 * 11 + 1, run.text()
    run.send(b"\x1b")
    assert finish(run) == 0
    lines = [line for line in run.lines() if line]
    assert lines[-1] == "--- Search Aborted ---", run.text()
    assert PROMPT not in lines
    assert lines[:-1] == [line for line in above if line != PROMPT][-(len(lines) - 1):], run.text()


def test_page_after_a_resize_fills_the_new_height(shared_screen, tree):
    for i in range(80):
        tree.file("f%03d.txt" % i)
    tree.finish()
    run = shared_screen(["*.txt", "/b", "/n"], tree.root, (80, 25), stdout_to_terminal=True)
    run.wait_for_text(PROMPT)
    assert run.settle()
    # The terminal grows by five rows at the pause, as a window does.
    run.screen.resize(30, 80)
    run.child.setwinsize(30, 80)
    assert run.settle()
    run.send(b" ")
    run.wait_for_output(PROMPT.encode(), 2)
    assert run.settle()
    lines = run.lines()
    assert lines[28] == PROMPT, run.text()
    assert all(line.startswith("\\f") for line in lines[:28]), run.text()
    run.send(b"\x1b")
    assert finish(run) == 0


# ---- The report redirected: /B pauses only the screen's ------------------------------

@pytest.mark.parametrize("how", ["option", "variable"])
def test_a_report_in_a_file_is_not_paused(term, tree, how):
    # The screen holds only the banner and the progress line: a pause there
    # would wait on an empty screen for nothing the user can read.
    for i in range(60):
        tree.file("f%03d.txt" % i)
    tree.finish()
    if how == "option":
        run = term(["*.txt", "/b", "/n"], tree.root)
    else:
        run = term(["*.txt", "/n"], tree.root, VESKO="/B")
    assert finish(run) == 0
    assert PROMPT.encode() not in run.raw
    lines = report_lines(run.stdout())
    assert sorted(lines[2:-2]) == ["\\f%03d.txt" % i for i in range(60)]
    assert lines[-1] == "60 file(s) found occupying 0 byte(s)"
