"""A stop and "fg" at the pause with the report on the terminal: Space then
goes on with the page as before the stop, the prompt shown again is erased
where it stands, and no match line scrolls away unseen."""

import os

import pyte

from faultlib import PROMPT, SHELL_LINES, answering, settle, stop_and_resume


class ErasingScreen(pyte.Screen):
    """Keeps what each erase found on the cursor's row."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.erased = []

    def erase_in_line(self, how=0, private=False):
        self.erased.append((self.cursor.y, self.row_text()))
        super().erase_in_line(how, private)

    def erase_in_display(self, how=0, *args, **kwargs):
        self.erased.append((self.cursor.y, self.row_text()))
        super().erase_in_display(how, *args, **kwargs)

    def row_text(self):
        line = self.buffer[self.cursor.y]
        return "".join(line[x].data for x in range(self.columns)).rstrip()


def watched(run):
    """The run's screen made an ErasingScreen that answers the cursor query,
    fed again with what has come so far."""
    run.screen = ErasingScreen(run.screen.columns, run.screen.lines)
    run.stream = pyte.ByteStream(run.screen)
    run.stream.feed(bytes(run.raw))
    return answering(run)


def names_on(run):
    return {row.rstrip() for row in run.screen.display if row.startswith("\\m\\")}


# (/B pauses only a report on the screen: one in a file never waits.)
def test_space_after_a_stop_goes_on_with_the_page(job, scratch):
    root = os.path.join(scratch, "c")
    os.makedirs(os.path.join(root, "m"))
    names = set()
    for i in range(70):
        open(os.path.join(root, "m", "f%03d.txt" % i), "w").close()
        names.add("\\m\\f%03d.txt" % i)
    run = watched(job(["*.txt", "/B", "/N"], root, "/dev/tty"))
    run.wait_text(PROMPT)
    settle(run)
    seen = names_on(run)
    stop_and_resume(run, PROMPT)
    erased = len(run.screen.erased)
    shown_again = run.screen.cursor.y - 1
    assert run.screen.display[shown_again].rstrip() == PROMPT, run.text()
    run.send(b" ")
    run.wait_text_count(PROMPT, 3)
    settle(run)
    # The prompt shown again was erased where it stood, and the new page
    # stands below what was there.
    assert (shown_again, PROMPT) in run.screen.erased[erased:], run.screen.erased[erased:]
    lines = [row.rstrip() for row in run.screen.display]
    assert lines[run.screen.cursor.y - 1] == PROMPT, run.text()
    assert lines.count(PROMPT) == 1, run.text()
    seen |= names_on(run)
    while b"file(s) found" not in run.raw:
        count = run.raw.count(PROMPT.encode())
        run.send(b" ")
        run.drain(lambda: run.raw.count(PROMPT.encode()) > count or b"file(s) found" in run.raw)
        seen |= names_on(run)
    assert run.ended() == ("exit", 0)
    seen |= names_on(run)
    assert seen == names, sorted(names - seen)


# A stop or a resize while the walk runs, before the first pause: no key is
# read between it and the pause, so only the row the program followed says
# where the prompt stands. That row must be given up at the stop and at the
# resize, or the erase lands on another row and the prompt stays on the
# screen.
FOLDERS = 6000


def walking_run(job, scratch):
    root = os.path.join(scratch, "c")
    # Long names make the progress lines outgrow what the terminal buffers:
    # the walk then waits on its writes while the test is not reading, so a
    # stop or a resize lands in the middle of the walk, never after it.
    for i in range(FOLDERS):
        os.makedirs(os.path.join(root, "d%04d-%s" % (i, "w" * 36)))
    # The root's own matches come after every folder below it was searched.
    for i in range(30):
        open(os.path.join(root, "f%03d.txt" % i), "w").close()
    run = watched(job(["*.txt", "/B", "/N"], root, "/dev/tty"))  # /B pauses only a report on the screen
    run.wait_text_count("\\d", 1)  # the progress line: the walk has begun
    return run


def first_prompt_is_erased_where_it_stands(run):
    run.wait_text(PROMPT)
    settle(run)
    row = run.screen.cursor.y - 1
    assert run.screen.display[row].rstrip() == PROMPT, run.text()
    erased = len(run.screen.erased)
    run.send(b" ")
    run.drain(lambda: run.raw.count(PROMPT.encode()) > 1 or run.event("exit") is not None)
    assert (row, PROMPT) in run.screen.erased[erased:], (row, run.screen.erased[erased:])


def test_a_stop_during_the_walk_leaves_the_first_prompt_erased_where_it_stands(job, scratch):
    run = walking_run(job, scratch)
    run.send(b"\x1a")
    assert run.wait_event("stopped", timeout=10) in ("19", "20")
    settle(run)
    assert PROMPT.encode() not in run.raw, "the walk was over before the stop"
    run.stream.feed(SHELL_LINES)
    run.resume()
    run.wait_event("continued")
    first_prompt_is_erased_where_it_stands(run)


def test_a_resize_during_the_walk_leaves_the_first_prompt_erased_where_it_stands(job, scratch):
    run = walking_run(job, scratch)
    # The terminal shrinks as xterm does it: rows go from the top, the
    # cursor keeps its line; then the program hears of it.
    screen = run.screen
    y, lost = screen.cursor.y, screen.lines - 10
    screen.resize(10, 60)
    screen.cursor.y = max(0, y - lost)
    screen.cursor.x = min(screen.cursor.x, 59)
    assert PROMPT.encode() not in run.raw, "the walk was over before the resize"
    mark = len(run.raw)
    run.child.setwinsize(10, 60)
    first_prompt_is_erased_where_it_stands(run)
    # A terminal that wraps its lines anew at the new width may have moved a
    # progress line onto more rows: the next clear takes every row below.
    before_prompt = bytes(run.raw[mark:]).split(PROMPT.encode())[0]
    assert b"\x1b[J" in before_prompt, before_prompt[-300:]
