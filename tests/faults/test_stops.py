"""Stops and ends as a person at the terminal meets them: after Ctrl-Z and
"fg" at a question or at the pause, the question or the pause prompt is
written again and the program waits where it can be seen; every end by a
signal leaves the cursor at the start of a fresh line."""

import os
import signal

import pytest

import pytest_shared
from faultlib import PROMPT, answering, settle, stop_and_resume

QUESTION = "DELETE (Y/N/Esc)?"
ASKED = "(Y/N/Esc)?"  # as written: the colour changes after "DELETE "


@pytest.fixture
def doomed(scratch):
    root = os.path.join(scratch, "c")
    os.mkdir(root)
    for name in ("a.tmp", "b.tmp", "keep.txt"):
        with open(os.path.join(root, name), "w") as f:
            f.write(name)
    return root


@pytest.fixture
def many(scratch):
    root = os.path.join(scratch, "m")
    os.mkdir(root)
    for i in range(60):
        open(os.path.join(root, "f%03d.txt" % i), "w").close()
    return root


def ended(run, timeout=10):
    """The job's end, and everything it wrote: read to the terminal's
    hang-up, since the end can be noted before the last output has reached
    the terminal's side."""
    result = run.ended(timeout=timeout)

    def take(data):
        run.raw += data
        run.stream.feed(data)
    pytest_shared.read_to_hangup(run.child.child_fd, take, timeout)
    return result


def cursor_line(run):
    return run.screen.display[run.screen.cursor.y].rstrip()


def test_question_is_asked_again_after_a_stop(job, scratch, doomed):
    run = job(["*.tmp", "/D"], doomed, os.path.join(scratch, "report"))
    run.wait_text(QUESTION)
    settle(run)
    stop_and_resume(run, ASKED)
    # Below the shell's lines, the question again, the cursor right after it.
    assert cursor_line(run) == QUESTION, run.text()
    assert run.screen.cursor.x == len(QUESTION) + 1, run.text()
    assert run.text().rstrip().endswith("vesko\n" + QUESTION), run.text()
    assert len(os.listdir(doomed)) == 3
    run.send(b"y")
    run.wait_text_count(ASKED, 3)
    assert len(os.listdir(doomed)) == 2
    run.send(b"\x1b")
    assert ended(run) == ("exit", 0)


def test_pause_prompt_is_shown_again_after_a_stop(job, scratch, many):
    run = answering(job(["*.txt", "/B", "/N"], many, "/dev/tty"))  # /B pauses only a report on the screen
    run.wait_text(PROMPT)
    settle(run)
    stop_and_resume(run, PROMPT)
    lines = run.text().split("\n")
    assert lines[-1] == PROMPT, run.text()
    assert run.screen.cursor.y == len(lines), "the cursor waits below the prompt"
    run.send(b"\x1b")
    assert ended(run) == ("exit", 0)
    assert "--- Search Aborted ---" in run.text()


ENDINGS = [
    ("Ctrl-C", lambda run: run.send(b"\x03"), signal.SIGINT),
    ("SIGTERM", lambda run: run.signal(signal.SIGTERM), signal.SIGTERM),
    ("SIGHUP", lambda run: run.signal(signal.SIGHUP), signal.SIGHUP),
]


@pytest.mark.parametrize("name,deliver,sig", ENDINGS, ids=[e[0] for e in ENDINGS])
def test_end_by_signal_at_a_question_leaves_a_fresh_line(job, scratch, doomed, name, deliver, sig):
    run = job(["*.tmp", "/D"], doomed, os.path.join(scratch, "report"))
    run.wait_text(QUESTION)
    settle(run)
    question_row = run.screen.cursor.y
    deliver(run)
    assert ended(run) == ("exit", 128 + sig)
    assert run.screen.cursor.x == 0, "cursor left at column %d" % run.screen.cursor.x
    assert run.screen.cursor.y == question_row + 1
    assert run.screen.display[question_row].rstrip() == QUESTION
    assert len(os.listdir(doomed)) == 3
