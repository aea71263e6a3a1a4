"""The progress line of VESKO.COM on the PC text screen, in DOSBox: whatever
comes after it (a report line on the same screen, the summary, the end of
the run) leaves nothing of a longer path behind."""

import os
import shutil
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dosbox  # noqa: E402
from dosbox import Case, stamp  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VESKO_COM = os.environ.get("VESKO_COM", os.path.join(REPO, "build", "dos", "VESKO.COM"))
SCRDUMP_COM = os.environ.get("VESKO_SCRDUMP", os.path.join(REPO, "build", "dos", "SCRDUMP.COM"))

T = stamp(1994, 3, 28, 9, 45)
BANNER = ["", "VESKO  Ver. 3.2", "Env. Variable Not Set"]
# A chain of directories whose progress line (55 columns) is longer than
# the match line written after it.
CHAIN = "E/AAAAAAAA.AAA/BBBBBBBB.BBB/CCCCCCCC.CCC/DDDDDDDD.DDD"

C_FILES = {
    "D/A.TXT": (1, T),
    "D/SUBDIR_X/KEEP.DAT": (1, T),
    "E/B.TXT": (3, T),
    CHAIN + "/KEEP.DAT": (1, T),
}

# The same at 40 columns, where the progress line of the chain takes two
# rows: the program reads the width from the BIOS.
AT_40 = dict(before=("C:", "CD \\", "D:\\MODE40.COM"), after=("D:\\MODE80.COM",))

CASES = [
    Case("SHORTER", "A.TXT /N", redirect=False),
    Case("FULL", "C:\\E\\B.TXT", redirect=False),
    Case("NOMATCH", "C:\\E\\NONE.ZZZ"),
    Case("SHORT40", "A.TXT /N", redirect=False, **AT_40),
    Case("FULL40", "C:\\E\\B.TXT", redirect=False, **AT_40),
    Case("NOMAT40", "C:\\E\\NONE.ZZZ", **AT_40),
]


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    if shutil.which("dosbox") is None:
        pytest.fail("dosbox is not installed (Debian package dosbox): the DOS program cannot be tested")
    for path in (VESKO_COM, SCRDUMP_COM):
        if not os.path.isfile(path):
            pytest.fail("%s is not built" % path)
    work = str(tmp_path_factory.mktemp("dos"))
    drive_c = os.path.join(work, "c")
    dosbox.build_tree(drive_c, C_FILES, stamp(1995, 6, 15, 12, 30))
    return dosbox.run_dosbox(work, [("C", drive_c, None)], CASES, VESKO_COM, SCRDUMP_COM)


def assert_screen_is(run, key, lines, columns=80):
    """The screen holds these lines from the top, blank below them."""
    screen = run.screen(key, columns)
    got = screen.lines()
    assert got[:len(lines)] == lines, screen.dump()
    assert not any(got[len(lines):]), screen.dump()


def test_report_line_shorter_than_the_progress_line(run):
    assert run.code("SHORTER") == 0
    assert_screen_is(run, "SHORTER", BANNER + [
        "", "Searching for a.txt in all subdirectories", "", "\\d\\a.txt", "",
        "1 file(s) found occupying 1 byte(s)"])


def test_full_line_after_a_deeper_directory_without_matches(run):
    assert run.code("FULL") == 0
    assert_screen_is(run, "FULL", BANNER + [
        "", "Searching for b.txt in C:\\E\\", "",
        "       b.txt        3    a 03/28/1994     9:45  c:\\e\\", "",
        "1 file(s) found occupying 3 byte(s)"])


def test_end_of_the_run_leaves_no_progress_line(run):
    # The report goes to a file: the last progress line is the last thing
    # the program wrote on the screen.
    assert run.code("NOMATCH") == 0
    assert run.report("NOMATCH").endswith("\n0 file(s) found occupying 0 byte(s)\n")
    assert_screen_is(run, "NOMATCH", BANNER + [""])


def test_at_40_columns_a_wrapped_progress_line_leaves_no_row_behind(run):
    # Each line as the 40-column screen shows it: a longer one in rows of 40.
    def rows(*lines):
        out = []
        for line in lines:
            out += [line[i:i + 40].rstrip() for i in range(0, max(len(line), 1), 40)]
        return out
    match = "       b.txt        3    a 03/28/1994     9:45  c:\\e\\"
    for key, lines in (
            ("SHORT40", ["", "Searching for a.txt in all subdirectories", "", "\\d\\a.txt", "",
                         "1 file(s) found occupying 1 byte(s)"]),
            ("FULL40", ["", "Searching for b.txt in C:\\E\\", "", match, "",
                        "1 file(s) found occupying 3 byte(s)"]),
            ("NOMAT40", [""])):
        assert run.code(key) == 0, key
        assert_screen_is(run, key, rows(*BANNER, *lines), columns=40)
