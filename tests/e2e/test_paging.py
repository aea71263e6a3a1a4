"""The page pause as the user sees it: the report shares the screen with the
prompt, each pause comes when the screen is full, a key goes on and erases
the prompt, Esc ends the run; with the log file or without a terminal the
listing never stops."""

import pytest

import pytest_shared
from harness import NORMAL, Expected, TerminalRun, make_env, report_lines

PROMPT = "Pause / Esc quits"
ABORTED = "--- Search Aborted ---"
LEFT_OVER = 5  # match lines after the second pause


@pytest.fixture
def shared_screen(vesko_bin):
    """Starts the program with its report on the terminal, not redirected."""
    def start(args, root, rows):
        return TerminalRun([vesko_bin] + list(args), make_env(root), root,
                           rows=rows, stdout_to_terminal=True)

    yield from pytest_shared.closed_at_end(start)


def fill(tree, count):
    """`count` files spread over a few directories; their expected lines."""
    rels = ["d%d/p%03d.txt" % (i % 4, i) for i in range(count)]
    for i, rel in enumerate(rels):
        tree.file(rel, size=i)
    tree.finish()
    return set(Expected(tree.root).add(*rels).lines()), len(rels)


def page_on_screen(run, page):
    """At a pause: the match lines above the prompt, checked to fill the
    screen from its top row, with only the bottom row left below."""
    lines = run.lines()
    prompt_rows = [i for i, line in enumerate(lines) if line == PROMPT]
    assert prompt_rows == [page], run.text()
    assert not any(lines[page + 1:]), run.text()
    assert run.colour_at(page, PROMPT) == {NORMAL}
    return lines[:page]


# On the PC's heights (25, 43 rows) a page holds one line less than the
# screen minus the prompt; on any other height the same: the screen is full.
@pytest.mark.parametrize("rows, page", [(25, 23), (31, 29), (43, 41)])
def test_each_pause_shows_a_full_screen_of_new_lines(shared_screen, tree, rows, page):
    expected, total = fill(tree, 2 * page + LEFT_OVER)
    run = shared_screen(["*.txt", "/B"], tree.root, rows)
    seen = []
    pages = []
    for pause in (1, 2):
        at_pause(run, pause)
        shown = page_on_screen(run, page)
        assert set(shown) <= expected, run.text()
        assert not set(shown) & set(seen), "a line shown on two pages"
        assert run.cursor_hidden()
        seen += shown
        pages.append(shown)
        run.send(b" ")
    assert run.wait_exit() == 0
    lines = [line for line in run.lines() if line]
    assert PROMPT not in run.text()
    assert lines[-1] == "%d file(s) found occupying %s byte(s)" % (
        total, format(sum(range(total)), ","))
    listed = lines[:-1]
    # The line after each pause takes the prompt's row: no gap, no prompt.
    assert listed[:-LEFT_OVER] == pages[1][-(len(listed) - LEFT_OVER):], run.text()
    seen += listed[-LEFT_OVER:]
    assert sorted(seen) == sorted(expected)  # every line seen once, none lost
    assert not run.cursor_hidden()


def test_esc_at_a_pause_ends_the_run_where_the_prompt_stood(shared_screen, tree):
    fill(tree, 60)
    run = shared_screen(["*.txt", "/B"], tree.root, 25)
    at_pause(run, 1)
    run.send(b" ")
    at_pause(run, 2)
    second = page_on_screen(run, 23)
    run.send("esc")
    assert run.wait_exit() == 0
    lines = run.lines()
    assert lines[:23] == second, run.text()
    assert lines[23] == ABORTED, run.text()
    assert not any(lines[24:]), run.text()
    assert "file(s) found" not in run.text()
    assert not run.cursor_hidden()


def at_pause(run, pause):
    """Waits until the program stands at pause number `pause`, waiting for
    its key."""
    assert run.wait_for_output(PROMPT.encode(), pause), run.text()
    assert run.wait_for_key_read(), run.text()


@pytest.mark.parametrize("pause", [1, 2])
def test_esc_at_a_pause_leaves_the_report_without_summary(shared_screen, tree, pause):
    expected, _ = fill(tree, 60)
    run = shared_screen(["*.txt", "/B"], tree.root, 25)
    for earlier in range(1, pause):
        at_pause(run, earlier)
        run.send(b" ")
    at_pause(run, pause)
    run.send("esc")
    assert run.wait_until(lambda: ABORTED in run.lines(), ABORTED)
    assert run.wait_exit() == 0
    shown = bytes(run.raw).replace(b"\r\r\n", b"\r\n").decode()  # the terminal adds a CR
    assert "Searching for *.txt in all subdirectories\r\n\r\n" in shown
    assert len([line for line in expected if line + "\r\n" in shown]) == pause * 23
    assert "file(s) found" not in shown  # no summary
    assert not run.cursor_hidden()


def test_log_file_is_never_paused(term, tree):
    expected, total = fill(tree, 60)
    run = term(["*.txt", "/B", "/L"], tree.root, rows=25)
    assert run.wait_exit(timeout=10) == 0
    assert PROMPT.encode() not in run.raw
    with open(tree.path("VESKO.LOG"), "rb") as f:
        lines = report_lines(f.read())
    assert sorted(lines[2:-2]) == sorted(expected)
    assert lines[-1].startswith("%d file(s) found" % total)


def test_without_terminal_the_listing_never_pauses(plain, tree):
    expected, total = fill(tree, 60)
    run = plain(["*.txt", "/B"], tree.root, timeout=10)
    assert run.exit_status == 0
    assert PROMPT.encode() not in run.stderr
    lines = report_lines(run.stdout)
    assert sorted(lines[2:-2]) == sorted(expected)
    assert lines[-1].startswith("%d file(s) found" % total)
