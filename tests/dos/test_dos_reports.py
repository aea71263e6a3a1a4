"""VESKO.COM's reports in DOSBox: one start of the emulator runs a table of
invocations that only read their fixture drives (the options, every drive,
the PATH, a tree to the end of a DOS path, files beyond 2 GiB); each leaves
its report, its exit code and its text screen. The tests compare them with
what the program must give and, for the cases that fit the Linux build,
with that build run on the same tree. Nothing here waits for a key:
questions and pauses are covered by the scripted and POSIX suites."""

import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dos_cases  # noqa: E402
import dosbox  # noqa: E402
from dos_cases import C_FILES, T, VESKO_BIN, expect_report  # noqa: E402
from dosbox import Case  # noqa: E402

# Drive E:, the second drive of the all-drives search.
E_FILES = {
    "E.TXT": (5, T),
    "SUB/F.TXT": (6, T),
}

# Drive X:, a chain of directories D\D\D... 40 deep with F.DAT in each, to
# the end of what a 79-character path reaches.
DEEP_LEVELS = 40
X_FILES = {"/".join(["D"] * level + ["F.DAT"]): (level + 1, T) for level in range(DEEP_LEVELS + 1)}

# Drive G:, files beyond 2 GiB (sparse): FAT32 holds them up to 4 GiB - 1.
G_FILES = {
    "HUGE.DAT": (2147483653, T),
    "SMALL.DAT": (10, T),
}
# A directory typed 69 characters long, which DOS cuts to 67: X:\ and 32
# levels with a backslash.
CUT_TYPED = "X:" + "\\D" * 33 + "\\F.DAT"
CUT_DIR = "X:" + "\\D" * 32 + "\\"

CASES = [
    Case("LIST", "*.TXT *.DOC"),
    Case("HUGE", "G:\\*.DAT"),
    Case("CUT", "/N " + CUT_TYPED),
    Case("CUTASIS", "/N " + CUT_DIR + "F.DAT"),
    Case("NAMES", "/N C:\\DOCS\\*.*"),
    Case("DIRS", "/F *.*"),
    Case("ARCHIVE", "/Z *.TXT"),
    Case("UPPER", "/U C:\\DOCS\\*.TXT"),
    Case("PACKED", "/K C:\\BIN\\*.EXE"),
    Case("ENV", "C:\\DOCS\\OLD\\*.TXT", before=("C:", "CD \\", "SET VESKO=/n"), after=("SET VESKO=",)),
    Case("ALL", "/A *.TXT"),
    Case("PATH", "/P *.TXT", before=("C:", "CD \\", "SET PATH=C:\\DOCS;E:\\"), after=("SET PATH=Z:\\",)),
    Case("DEEP", "X:\\*.DAT"),
    Case("DEEPN", "/N X:\\*.DAT"),
    Case("DEEPK", "/K X:\\*.*"),
]

# Cases whose report the Linux build must give as well, on the same tree.
LINUX_CASES = ["LIST", "NAMES", "DIRS", "ARCHIVE", "UPPER", "PACKED"]


def linux_report(root, args):
    env = {"PATH": "/usr/bin:/bin", "TZ": dosbox.TZ, "LANG": "C", "VESKO_DRIVES": "C=%s" % root}
    done = subprocess.run([VESKO_BIN] + args.split(), cwd=root, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    assert done.returncode == 0, (args, done.returncode)
    return done.stdout.decode("latin-1").replace("\r\n", "\n")


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    work, drives = dos_cases.fixture_drives(
        tmp_path_factory, {"G": G_FILES, "C": C_FILES, "E": E_FILES, "X": X_FILES}, programs=[VESKO_BIN])
    # The Linux build sees the tree as the emulator will.
    linux = {key: linux_report(drives["C"], case.args) for case in CASES
             for key in [case.key] if key in LINUX_CASES}
    mounts = [(letter, drives[letter], None) for letter in "CEXG"]
    result = dos_cases.run_table(work, mounts, CASES)
    result.linux = linux
    return result


# ---- Reports -------------------------------------------------------------------

LIST_REPORT = """\
Searching for *.txt in all subdirectories
Searching for *.doc in all subdirectories

       c.txt        7    a 01/01/1999    10:05  \\docs\\old\\
       a.txt      100    a 12/05/1993    14:07  \\docs\\
   notes.txt        0    a 10/31/2001     0:00  \\
  readme.txt     1234    a 03/28/1994     9:45  \\
       b.doc     2048    a 03/28/1994     9:45  \\docs\\

5 file(s) found occupying 3,389 byte(s)
"""


def test_listing_of_the_current_drive(run):
    expect_report(run, "LIST", LIST_REPORT)
    # Nothing of the redirected report on the screen, and the progress line
    # erased at the end.
    screen = run.screen("LIST")
    assert not any(screen.lines()[3:]), screen.dump()
    assert (screen.cursor_row, screen.cursor_column) == (4, 0)


NAMES_REPORT = """\
Searching for *.* in C:\\DOCS\\

c:\\docs\\old\\c.txt
c:\\docs\\a.txt
c:\\docs\\b.doc
c:\\docs\\big.dat

4 file(s) found occupying 123,458,944 byte(s)
"""

UPPER_REPORT = """\
Searching for *.TXT in C:\\DOCS\\

       C.TXT        7    A 01/01/1999    10:05  C:\\DOCS\\OLD\\
       A.TXT      100    A 12/05/1993    14:07  C:\\DOCS\\

2 file(s) found occupying 107 byte(s)
"""

PACKED_REPORT = """\
Searching for *.exe in C:\\BIN\\
Searching for compressed files

(PK-Lite)   packed.exe      512    a 03/28/1994     9:45  c:\\bin\\
(LZ-Exe)   squeeze.exe      512    a 03/28/1994     9:45  c:\\bin\\

2 file(s) found occupying 1,024 byte(s)
"""

# The value of VESKO is read from the environment DOS keeps.
ENV_REPORT = """\
Searching for *.txt in C:\\DOCS\\OLD\\

c:\\docs\\old\\c.txt

1 file(s) found occupying 7 byte(s)
"""

# Every drive from C: on, the emulator's own Z: among them.
ALL_REPORT = """\
Searching for *.txt on all hard drives

       c.txt        7    a 01/01/1999    10:05  c:\\docs\\old\\
       a.txt      100    a 12/05/1993    14:07  c:\\docs\\
   notes.txt        0    a 10/31/2001     0:00  c:\\
  readme.txt     1234    a 03/28/1994     9:45  c:\\
       f.txt        6    a 03/28/1994     9:45  e:\\sub\\
       e.txt        5    a 03/28/1994     9:45  e:\\

6 file(s) found occupying 1,352 byte(s)
"""

# The PATH directories alone, not what is below them.
PATH_REPORT = """\
Searching for *.txt in the PATH environment variable

       a.txt      100    a 12/05/1993    14:07  c:\\docs\\
       e.txt        5    a 03/28/1994     9:45  e:\\

2 file(s) found occupying 105 byte(s)
"""


@pytest.mark.parametrize("key, text", [
    ("NAMES", NAMES_REPORT),
    ("UPPER", UPPER_REPORT),
    ("PACKED", PACKED_REPORT),
    ("ENV", ENV_REPORT),
    ("ALL", ALL_REPORT),
    ("PATH", PATH_REPORT),
])
def test_option_reports(run, key, text):
    expect_report(run, key, text)


def test_archive_filter_admits_what_the_emulator_marks(run):
    # The emulator gives every file the archive bit, so the filter passes
    # all of them and only the filter line tells the reports apart.
    report = run.report("ARCHIVE")
    assert report.startswith("Searching for *.txt in all subdirectories\nSearching for set archive bit\n\n")
    assert report.endswith("\n4 file(s) found occupying 1,341 byte(s)\n")
    assert run.code("ARCHIVE") == 0


def test_directories_as_matches(run):
    report = run.report("DIRS").splitlines()
    assert "         old    <dir>      06/15/1995    12:30  \\docs\\" in report
    assert "           .    <dir>      06/15/1995    12:30  \\docs\\old\\" in report
    # The emulator shows "." and ".." in a root it mounts as well.
    assert report[-4:-2] == ["   notes.txt        0    a 10/31/2001     0:00  \\",
                             "  readme.txt     1234    a 03/28/1994     9:45  \\"]
    assert [line.split()[0] for line in report if line.endswith("  \\")][:2] == [".", ".."]
    assert report[-1] == "31 file(s) found occupying 123,462,065 byte(s)"
    assert run.code("DIRS") == 0


def without_emulator_entries(lines):
    """The emulator shows "." and ".." in the root of a drive it mounts."""
    def added(line):
        fields = line.split()
        return len(fields) > 2 and fields[0] in (".", "..") and (fields[-1] == "\\" or fields[-1].endswith(":\\"))
    return [line for line in lines if not added(line)]


@pytest.mark.parametrize("key", LINUX_CASES)
def test_linux_build_gives_the_same_report(run, key):
    everything = run.report(key).splitlines()
    dos = without_emulator_entries(everything)
    linux = run.linux[key].splitlines()
    # Headers and summary in place, the match lines as a whole: the two
    # hosts enumerate a directory in different orders.
    head = dos.index("") + 1
    assert dos[:head] == linux[:head]
    # Linux shows names as the host spells them (upper case here), DOS in
    # lower case unless /U: the lines differ in nothing else.
    upper = "/U" in next(case.args for case in CASES if case.key == key).split()
    assert sorted(line.lower() for line in dos[head:-2]) == sorted(line.lower() for line in linux[head:-2])
    if upper:
        assert sorted(dos[head:-2]) == sorted(linux[head:-2])
    else:
        assert all(line == line.lower() or "(" in line for line in dos[head:-2]), dos
        assert all(line != line.lower() for line in linux[head:-2]), linux
    count, rest = dos[-1].split(" ", 1)
    assert "%d %s" % (int(count) - (len(everything) - len(dos)), rest) == linux[-1]
    assert dos[-2] == linux[-2] == ""


# ---- At DOS's limits -------------------------------------------------------------

def test_deep_tree_to_the_end_of_the_path(run):
    # X:\ and 35 levels of "D\" leave room for the pattern; deeper levels
    # are searched on cut paths and find nothing.
    names = run.report("DEEPN").splitlines()
    found = names[2:-2]
    assert found == ["x:\\" + "d\\" * level + "f.dat" for level in range(35, -1, -1)]
    assert names[-1] == "36 file(s) found occupying %s byte(s)" % format(sum(range(1, 37)), ",")
    assert run.code("DEEPN") == 0
    full = run.report("DEEP").splitlines()
    assert len(full) == len(names) and full[-1] == names[-1]
    assert run.code("DEEP") == 0


def test_sizes_beyond_2_gib_are_unsigned_as_dir_shows_them(run):
    expect_report(run, "HUGE", "Searching for *.dat in G:\\\n\n"
                  "    huge.dat 2147483653    a 03/28/1994     9:45  g:\\\n"
                  "   small.dat       10    a 03/28/1994     9:45  g:\\\n"
                  "\n2 file(s) found occupying 2,147,483,663 byte(s)\n")


def test_a_typed_directory_cut_to_67_characters_is_walked_whole(run):
    # Found as if the cut directory had been typed: its own F.DAT and those
    # of the three levels below that a path of 79 characters reaches.
    lines = run.report("CUT").splitlines()
    assert lines[0] == "Searching for f.dat in " + CUT_DIR
    assert lines[2:-2] == [CUT_DIR.lower() + "d\\" * level + "f.dat" for level in range(3, -1, -1)]
    assert run.report("CUT") == run.report("CUTASIS")
    assert run.code("CUT") == 0


def test_the_probe_opens_a_path_cut_to_79_characters(run):
    # At 36 levels "*.*" still fits the search path, "F.DAT" no longer the
    # path opened: cut to 79 characters it names no file.
    lines = run.report("DEEPK").splitlines()
    assert lines[:3] == ["Searching for *.* in X:\\", "Searching for compressed files", ""]
    assert lines[-1] == "Runtime error 002 at opening X:\\" + "D\\" * 36 + "F.DA."
    assert run.code("DEEPK") == 2


# ---- Screens ---------------------------------------------------------------------

@pytest.mark.parametrize("key", [case.key for case in CASES])
def test_banner_and_cursor_of_every_run(run, key):
    dos_cases.check_banner_and_cursor(run, key)
