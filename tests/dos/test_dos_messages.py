"""What VESKO.COM writes on the screen in DOSBox besides its progress: the
usage, an invalid option, PATH not set, and a report not redirected. One
start of the emulator runs the table, as for the reports."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dos_cases  # noqa: E402
from dos_cases import C_FILES, NORMAL, WHITE  # noqa: E402
from dosbox import Case  # noqa: E402

CASES = [
    Case("NOPATH", "/P *.TXT", before=("C:", "CD \\", "SET PATH="), after=("SET PATH=Z:\\",)),
    Case("USAGE", ""),
    Case("INVALID", "*.txt /x"),
    Case("SCREEN", "C:\\DOCS\\OLD\\*.TXT", redirect=False),
]


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    work, drives = dos_cases.fixture_drives(tmp_path_factory, {"C": C_FILES})
    return dos_cases.run_table(work, [("C", drives["C"], None)], CASES)


# ---- Screens ---------------------------------------------------------------------

USAGE_SCREEN = [
    "",
    "Command Syntax:",
    "VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]",
    "",
    "Options:",
    "",
    "/A   :  Search all hard drives         /K   :  Check for Compressed Files",
    "/B   :  Page Break                     /L   :  Output to VESKO.LOG File",
    "/C1     Change to Dir of 1st Match     /N   :  Write Filenames & Paths Only",
    "/CD  :  Change to Dir of Found File    /P   :  Search Path Environment",
    "/D   :  Delete Files With Prompt",
    "/DY  :  Delete Files Without Prompt    /U   :  Uppercase Display",
    "/F   :  Include Directories            /Z   :  Search for Set Archive Bit",
    "/I   :  Ignore Environment Variable",
]



@pytest.mark.parametrize("key", [case.key for case in CASES])
def test_banner_and_cursor_of_every_run(run, key):
    dos_cases.check_banner_and_cursor(run, key)


def test_usage_screen(run):
    assert run.code("USAGE") == 0
    assert run.report("USAGE") == ""
    screen = run.screen("USAGE")
    lines = screen.lines()
    assert lines[3:3 + len(USAGE_SCREEN)] == USAGE_SCREEN, screen.dump()
    assert not any(lines[3 + len(USAGE_SCREEN):]), screen.dump()
    for row in range(3, 25):
        text = lines[row]
        if text in ("Command Syntax:", "Options:"):
            assert screen.attributes_of(row, text) == {WHITE}
        else:
            assert screen.attributes(row, 0, 80) == {NORMAL}, row


def test_invalid_option(run):
    assert run.code("INVALID") == 1
    assert run.report("INVALID") == ""
    screen = run.screen("INVALID")
    assert screen.lines()[3:] == ["", "Command Line   :  *.txt /x", "", "Invalid Option : /X"] + [""] * 18, \
        screen.dump()
    assert all(screen.attributes(row, 0, 80) == {NORMAL} for row in range(3, 25))


def test_path_not_set(run):
    assert run.code("NOPATH") == 0
    assert run.report("NOPATH") == "Searching for *.txt in the PATH environment variable\n\n"
    screen = run.screen("NOPATH")
    assert screen.lines()[3:6] == ["", "", "PATH environment variable not set!"], screen.dump()


def test_report_on_the_screen(run):
    # Standard output not redirected: the report reaches the screen through
    # DOS, in line with what the program writes itself.
    assert run.code("SCREEN") == 0
    screen = run.screen("SCREEN")
    assert screen.lines()[3:11] == [
        "",
        "Searching for *.txt in C:\\DOCS\\OLD\\",
        "",
        "       c.txt        7    a 01/01/1999    10:05  c:\\docs\\old\\",
        "",
        "1 file(s) found occupying 7 byte(s)",
        "",
        "",
    ], screen.dump()
