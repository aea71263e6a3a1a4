"""What the terminal shows when vesko runs without a search: the banner, the
usage screen and the invalid-option message, with their colours and exit
codes, and the same texts without a terminal."""

import os

import pytest

from harness import NORMAL, WHITE, YELLOW

TITLE = "VESKO  Ver. 3.2"

# Cells of the option table: left column 39 characters, right column 37.
OPTION_PAIRS = [
    ("/A   :  Search all hard drives         ", "/K   :  Check for Compressed Files   "),
    ("/B   :  Page Break                     ", "/L   :  Output to VESKO.LOG File     "),
    ("/C1     Change to Dir of 1st Match     ", "/N   :  Write Filenames & Paths Only "),
    ("/CD  :  Change to Dir of Found File    ", "/P   :  Search Path Environment      "),
    ("/D   :  Delete Files With Prompt       ", ""),
    ("/DY  :  Delete Files Without Prompt    ", "/U   :  Uppercase Display            "),
    ("/F   :  Include Directories            ", "/Z   :  Search for Set Archive Bit   "),
]

USAGE = (
    ["",
     "Command Syntax:",
     "VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]",
     "",
     "Options:",
     ""]
    + [left + right for left, right in OPTION_PAIRS]
    + ["/I   :  Ignore Environment Variable  ", "", ""])


def banner(vesko_value=None):
    env_line = ("Env. Variable = " + vesko_value.upper() if vesko_value
                else "Env. Variable Not Set")
    return ["", TITLE, env_line]


def assert_screen(run, expected):
    """The screen shows exactly `expected` from the top, blank below it."""
    want = [line.rstrip() for line in expected]
    got = run.lines()
    assert got[:len(want)] == want, run.text()
    assert not any(got[len(want):]), run.text()


def assert_banner_colours(run):
    assert run.colour_at(1, "VESKO") == {YELLOW}
    assert run.colour_at(1, "Ver. 3.2") == {WHITE}
    assert run.colours(2, 0, run.screen.columns) == {NORMAL}


def assert_cursor_restored(run):
    assert not run.screen.drawn_while_visible, "text drawn with the cursor shown"
    assert not run.cursor_hidden(), "cursor still hidden at the end"


# (--help writes the same screen to standard output: test_shared_terminal.)
def test_usage_screen(term, tree):
    run = term([], tree.root)
    assert run.wait_exit() == 0
    assert_screen(run, banner() + USAGE)
    assert_banner_colours(run)
    top = len(banner())
    for row, text in enumerate(USAGE, start=top):
        if text in ("Command Syntax:", "Options:"):
            assert run.colour_at(row, text) == {WHITE}, text
        elif text.strip():
            assert run.colours(row, 0, run.screen.columns) == {NORMAL}, text
    assert_cursor_restored(run)
    assert run.stdout() == b""


def test_usage_with_defaults_shows_them_and_writes_no_log(term, tree):
    # The log option in the variable must not create a log when the run
    # only shows the usage screen; blanks alone count as no argument.
    run = term(["  "], tree.root, VESKO="/a /l")
    assert run.wait_exit() == 0
    assert_screen(run, banner("/a /l") + USAGE)
    assert not os.path.exists(tree.path("VESKO.LOG"))
    assert run.stdout() == b""


def test_no_color_shows_everything_in_the_normal_colour(term, tree):
    run = term([], tree.root, NO_COLOR="1")
    assert run.wait_exit() == 0
    assert_screen(run, banner() + USAGE)
    for row in range(run.screen.lines):
        assert run.colours(row, 0, run.screen.columns) <= {NORMAL}, run.lines()[row]
    assert_cursor_restored(run)


@pytest.mark.parametrize("args, tail, token", [
    (["/x"], " /x", "/X"),
    (["*.txt", "/x"], " *.txt /x", "/X"),
    (["-q", "/U"], " -q /U", "-Q"),
    (["/U/N"], " /U/N", "/U/N"),
    (["/x", "/y"], " /x /y", "/X"),
    (["/"], " /", "/"),
    # Only --help and --version, and each only as the one argument.
    (["--help", "*.c"], " --help *.c", "--HELP"),
    (["*.c", "--version"], " *.c --version", "--VERSION"),
    (["--HELP"], " --HELP", "--HELP"),
    (["--usage"], " --usage", "--USAGE"),
])
def test_invalid_option(term, tree, args, tail, token):
    run = term(args, tree.root)
    assert run.wait_exit() == 1
    assert_screen(run, banner() + [
        "", "Command Line   : " + tail, "", "Invalid Option : " + token,
        "vesko --help lists the options."])
    assert run.colours(4, 0, run.screen.columns) == {NORMAL}
    assert run.colours(6, 0, run.screen.columns) == {NORMAL}
    assert_cursor_restored(run)
    assert run.stdout() == b""


def test_without_terminal_console_text_goes_to_stderr(plain, tree):
    run = plain([], tree.root)
    assert run.exit_status == 0
    assert run.stdout == b""
    assert b"\x1b" not in run.stderr, run.stderr
    lines = [line.rstrip() for line in
             run.stderr.decode("latin-1").replace("\r\n", "\n").split("\n")]
    for text in [TITLE, "Env. Variable Not Set"] + USAGE:
        assert text.rstrip() in lines, (text, lines)


def test_version_on_standard_output(plain, tree):
    run = plain(["--version"], tree.root)
    assert (run.exit_status, run.stdout, run.stderr) == (0, b"VESKO 3.2\n", b"")
    # The same version as the banner's.
    assert TITLE.endswith(" " + run.stdout.decode().split()[1])


def test_version_leaves_the_terminal_alone(term, tree):
    run = term(["--version"], tree.root)
    assert run.wait_exit() == 0
    assert run.stdout() == b"VESKO 3.2\n"
    assert not any(run.lines()), run.text()


def test_without_terminal_invalid_option(plain, tree):
    run = plain(["*.txt", "/x"], tree.root)
    assert run.exit_status == 1
    assert run.stdout == b""
    text = run.stderr.decode("latin-1")
    assert "Command Line   :  *.txt /x" in text
    assert "Invalid Option : /X" in text
