"""A dumb terminal, or none, as the program meets it: TERM unset, empty or
dumb gets plain lines (no cursor control, no colour, nothing written over),
questions that end their lines, and pauses that stand on lines of their own."""

import os

import pytest

from wrapping_run import start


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


def test_empty_term_gets_no_colours_but_a_named_one_does(vesko_bin, runs, sixty):
    plain = start(vesko_bin, ["*.none"], sixty.root, TERM="")
    coloured = start(vesko_bin, ["*.none"], sixty.root, TERM="xterm")
    runs.extend([plain, coloured])
    assert plain.wait_exit() == 0 and coloured.wait_exit() == 0
    assert b"\x1b[9" not in plain.raw
    assert b"\x1b[9" in coloured.raw  # the banner's yellow and white
