"""VESKO.COM on MS-DOS, in DOSBox: one start of the emulator runs a table of
invocations on fixture drives; each leaves its report, its exit code and its
text screen. The tests compare them with what the program must give and,
for the cases that fit the Linux build, with that build run on the same
tree. Nothing here waits for a key: questions and pauses are covered by the
scripted and POSIX suites. Nor can a read-only bit be shown here: DOSBox's
drives report none (a host file of mode 444 included) and its ATTRIB sets
none, so the bit put back after a failed deletion is checked on the scripted
DOS (DeleteSafety.AFailedDeletionPutsTheAttributesBack in tests/core)."""

import os
import re
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dosbox  # noqa: E402
from dosbox import Case, stamp  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VESKO_COM = os.environ.get("VESKO_COM", os.path.join(REPO, "build", "dos", "VESKO.COM"))
SCRDUMP_COM = os.environ.get("VESKO_SCRDUMP", os.path.join(REPO, "build", "dos", "SCRDUMP.COM"))
VESKO_BIN = os.environ.get("VESKO_BIN", os.path.join(REPO, "build", "vesko"))

NORMAL, YELLOW, WHITE = 0x07, 0x0E, 0x0F

T = stamp(1994, 3, 28, 9, 45)
DIR_TIME = stamp(1995, 6, 15, 12, 30)

# Drive C:. Directory order on the emulator's drives is by name,
# directories before files.
C_FILES = {
    "README.TXT": (1234, T),
    "NOTES.TXT": (0, stamp(2001, 10, 31, 0, 0)),
    "KEEP.TMP": (10, T),
    "DOCS/A.TXT": (100, stamp(1993, 12, 5, 14, 7)),
    "DOCS/B.DOC": (2048, T),
    "DOCS/BIG.DAT": (123456789, T),
    "DOCS/OLD/C.TXT": (7, stamp(1999, 1, 1, 10, 5)),
    "BIN/PACKED.EXE": (dosbox.exe_with(b"PKLITE"), T),
    "BIN/SQUEEZE.EXE": (dosbox.exe_with(b"LZ91"), T),
    "BIN/PLAIN.EXE": (dosbox.exe_with(b"no marker here"), T),
    "BIN/TOOL.COM": (300, T),
    "JUNK/X.TMP": (11, T),
    "JUNK/Z.TMP": (13, T),
    "JUNK/SUB/Y.TMP": (17, T),
}
# Drive E:, the second drive of the all-drives search.
E_FILES = {
    "E.TXT": (5, T),
    "SUB/F.TXT": (6, T),
}
# Drive L:, log files for a deletion run that writes its own log among them.
L_FILES = {
    "OLD.LOG": (3, T),
    "OTHER/VESKO.LOG": (5, T),  # another file of the log's name: it goes
    "SUB/B.LOG": (7, T),
    "SUB/VESKO.LOG": (900, T),  # the run's own log, truncated at the start
}
# Drive M:, the run's log M:\LOGS\VESKO.LOG and another file of its name
# whose full name begins with the same 8 characters (M:\LOGS\): it goes.
M_FILES = {
    "LOGS/VESKO.LOG": (50, T),
    "LOGS/OLD/VESKO.LOG": (9, T),
}
# Drive O:, a deletion whose report is redirected to a file of the tree
# (O:\OUT.LST); drive P:, one whose standard output, under /L, is appended
# to a file of the tree (P:\NOTES.LST). No .TXT: /A searches every drive.
O_FILES = {
    "KEEP.LST": (10, T),
    "SUB/A.LST": (20, T),
}
P_FILES = {
    "NOTES.LST": (b"old notes\r\n", T),
    "SUB/B.LST": (30, T),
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
    # A longer log first, which the next run's log must replace whole.
    Case("LOGLONG", "/L C:\\*.*", before=("D:", "CD \\OUT")),
    Case("LOG", "/L C:\\DOCS\\OLD\\*.TXT", before=("D:", "CD \\OUT")),
    Case("ALL", "/A *.TXT"),
    Case("PATH", "/P *.TXT", before=("C:", "CD \\", "SET PATH=C:\\DOCS;E:\\"), after=("SET PATH=Z:\\",)),
    Case("NOPATH", "/P *.TXT", before=("C:", "CD \\", "SET PATH="), after=("SET PATH=Z:\\",)),
    Case("USAGE", ""),
    Case("INVALID", "*.txt /x"),
    Case("FIRST", "/C1 C:\\DOCS\\*.TXT", before=("D:", "CD \\OUT"), after=("CD > D:\\OUT\\FIRST.CWD",)),
    Case("SCREEN", "C:\\DOCS\\OLD\\*.TXT", redirect=False),
    Case("REFUSED", "/L *.TXT", before=("R:",)),
    Case("DEEP", "X:\\*.DAT"),
    Case("DEEPN", "/N X:\\*.DAT"),
    Case("DEEPK", "/K X:\\*.*"),
    Case("LOGDEL", "/DY /L *.LOG", before=("L:", "CD \\SUB")),
    Case("LOGNEAR", "/DY /L VESKO.LOG", before=("M:", "CD \\LOGS")),
    Case("REDIR", "*.lst /dy > OUT.LST", before=("O:", "CD \\"), redirect=False),
    Case("APPEND", "/dy /l *.lst >> NOTES.LST", before=("P:", "CD \\"), redirect=False),
    Case("FATREDIR", "*.lst /dy > OUT.LST", before=("I:", "CD \\"), redirect=False),
    # Last on C:, as it deletes files there.
    Case("DELETE", "/DY C:\\JUNK\\*.TMP"),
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
    if shutil.which("dosbox") is None:
        pytest.fail("dosbox is not installed (Debian package dosbox): the DOS program cannot be tested")
    for path in (VESKO_COM, SCRDUMP_COM, VESKO_BIN):
        if not os.path.isfile(path):
            pytest.fail("%s is not built" % path)
    work = str(tmp_path_factory.mktemp("dos"))
    drives = {letter: os.path.join(work, letter.lower()) for letter in "CEGLMOPRX"}
    dosbox.build_tree(drives["G"], G_FILES, DIR_TIME)
    dosbox.build_tree(drives["C"], C_FILES, DIR_TIME)
    dosbox.build_tree(drives["E"], E_FILES, DIR_TIME)
    dosbox.build_tree(drives["X"], X_FILES, DIR_TIME)
    dosbox.build_tree(drives["L"], L_FILES, DIR_TIME)
    dosbox.build_tree(drives["M"], M_FILES, DIR_TIME)
    dosbox.build_tree(drives["O"], O_FILES, DIR_TIME)
    dosbox.build_tree(drives["P"], P_FILES, DIR_TIME)
    os.makedirs(drives["R"])
    image = make_floppy_image(os.path.join(work, "fat.img"), O_FILES, os.path.join(work, "fat-files"))
    # The Linux build sees the tree before the emulator deletes from it.
    linux = {key: linux_report(drives["C"], case.args) for case in CASES
             for key in [case.key] if key in LINUX_CASES}
    mounts = [("C", drives["C"], None), ("E", drives["E"], None), ("L", drives["L"], None),
              ("M", drives["M"], None), ("O", drives["O"], None), ("P", drives["P"], None),
              ("I", image, "floppy-image"), ("R", drives["R"], "cdrom"),
              ("X", drives["X"], None), ("G", drives["G"], None)]
    result = dosbox.run_dosbox(work, mounts, CASES, VESKO_COM, SCRDUMP_COM)
    result.linux = linux
    result.drives = drives
    result.image = image
    return result


def make_floppy_image(image, files, staging):
    """A 1.44 MB FAT12 floppy image holding `files` (as build_tree takes
    them), made with mtools."""
    dosbox.build_tree(staging, files, DIR_TIME)
    subprocess.run(["mformat", "-C", "-f", "1440", "-i", image, "::"], check=True)
    subprocess.run(["mcopy", "-s", "-m", "-i", image] + [os.path.join(staging, name) for name in os.listdir(staging)]
                   + ["::"], check=True)
    return image


def image_files(image):
    """Every file of a FAT image, as paths below its root."""
    done = subprocess.run(["mdir", "-/", "-b", "-i", image, "::"], check=True, stdout=subprocess.PIPE)
    return sorted(line[len("::/"):] for line in done.stdout.decode().split() if not line.endswith("/"))


def expect_report(run, key, text, code=0):
    assert run.report(key) == text
    assert run.code(key) == code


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


# ---- Files and directories left --------------------------------------------------

def test_delete_without_question(run):
    expect_report(run, "DELETE", """\
Searching for *.tmp in C:\\JUNK\\

       y.tmp       17    a 03/28/1994     9:45  c:\\junk\\sub\\
       x.tmp       11    a 03/28/1994     9:45  c:\\junk\\
       z.tmp       13    a 03/28/1994     9:45  c:\\junk\\

3 file(s) deleted for 41 total byte(s)
""")
    c = run.drives["C"]
    for gone in ("JUNK/X.TMP", "JUNK/Z.TMP", "JUNK/SUB/Y.TMP"):
        assert not os.path.exists(os.path.join(c, gone)), gone
    assert os.path.exists(os.path.join(c, "KEEP.TMP"))
    screen = run.screen("DELETE")
    assert screen.lines()[4:7] == ["----> File Deleted"] * 3, screen.dump()


def test_log_file_in_the_directory_current_at_start(run):
    assert run.report("LOG") == ""
    assert run.code("LOG") == 0
    assert (run.report("LOGLONG"), run.code("LOGLONG")) == ("", 0)
    log = run.report("LOG", name="VESKO.LOG")
    assert log == """\
Searching for *.txt in C:\\DOCS\\OLD\\

       c.txt        7    a 01/01/1999    10:05  c:\\docs\\old\\

1 file(s) found occupying 7 byte(s)
"""
    screen = run.screen("LOG")
    assert screen.text(4) == "Sending output to VESKO.LOG", screen.dump()
    assert screen.attributes_of(4, "Sending output to ") == {NORMAL}
    assert screen.attributes_of(4, "VESKO.LOG") == {WHITE}


def test_deletion_keeps_its_own_log_file(run):
    assert run.code("LOGDEL") == 0
    log = run.text_file_at(os.path.join(run.drives["L"], "SUB", "VESKO.LOG")).split("\r\n")
    deleted = "----> File Deleted "
    assert log[:2] == ["Searching for *.log in all subdirectories", ""]
    assert log[-3:] == ["", "3 file(s) deleted for 15 total byte(s)", ""]
    body = log[2:-3]
    # By name, directories first: \OTHER\, then \SUB\, then the root.
    assert [line[:12].strip() + " " + line[48:] for line in body if line != deleted] == [
        "vesko.log \\other\\", "b.log \\sub\\", "vesko.log \\sub\\", "old.log \\"]
    assert [line == deleted for line in body] == [False, True, False, True, False, False, True]
    left = sorted(os.path.relpath(os.path.join(top, name), run.drives["L"])
                  for top, _, names in os.walk(run.drives["L"]) for name in names)
    assert left == ["SUB/VESKO.LOG"]
    assert "VESKO.LOG kept: it holds this report" in run.screen("LOGDEL").lines()


def test_deletion_tells_its_log_from_a_file_whose_full_name_starts_alike(run):
    """M:\\LOGS\\OLD\\VESKO.LOG shares its first 8 characters, and its name,
    with the run's log: compared whole, it is another file and goes."""
    assert run.code("LOGNEAR") == 0
    log = run.text_file_at(os.path.join(run.drives["M"], "LOGS", "VESKO.LOG")).split("\r\n")
    assert log[-3:] == ["", "1 file(s) deleted for 9 total byte(s)", ""], log
    assert not os.path.exists(os.path.join(run.drives["M"], "LOGS", "OLD", "VESKO.LOG"))
    assert "VESKO.LOG kept: it holds this report" in run.screen("LOGNEAR").lines()


def files_left(root):
    return sorted(os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")
                  for top, _, names in os.walk(root) for name in names)


def test_deletion_keeps_the_file_its_report_is_redirected_to(run):
    """VESKO *.LST /DY > OUT.LST: OUT.LST is a match, and it holds the
    report: it stays, whole, and says what went."""
    assert run.code("REDIR") == 0
    lines = run.text_file_at(os.path.join(run.drives["O"], "OUT.LST")).split("\r\n")
    assert lines[:4] == [
        "Searching for *.lst in all subdirectories", "",
        "       a.lst       20    a 03/28/1994     9:45  \\sub\\",
        "    keep.lst       10    a 03/28/1994     9:45  \\"], lines
    # Made by the redirection as the run started: listed as it was then.
    assert re.fullmatch(r"     out\.lst +\d+    a \d\d/\d\d/\d{4} +\d+:\d\d  \\", lines[4]), lines
    assert lines[5:] == ["", "2 file(s) deleted for 30 total byte(s)", ""], lines
    assert files_left(run.drives["O"]) == ["OUT.LST"]
    assert "out.lst kept: it holds this report" in run.screen("REDIR").lines(), run.screen("REDIR").dump()


def test_on_a_fat_image_too_the_redirected_report_is_kept_and_the_disk_sound(run):
    """The same run on the emulator's own FAT file system: OUT.LST stays,
    whole, the others go, and the file system checks clean."""
    assert run.code("FATREDIR") == 0
    assert image_files(run.image) == ["OUT.LST"]
    out = subprocess.run(["mtype", "-i", run.image, "::OUT.LST"], check=True, stdout=subprocess.PIPE).stdout
    lines = out.decode("cp437").split("\r\n")
    assert lines[:4] == [
        "Searching for *.lst in all subdirectories", "",
        "       a.lst       20    a 03/28/1994     9:45  \\sub\\",
        "    keep.lst       10    a 03/28/1994     9:45  \\"], lines
    assert re.fullmatch(r"     out\.lst +\d+    a \d\d/\d\d/\d{4} +\d+:\d\d  \\", lines[4]), lines
    assert lines[5:] == ["", "2 file(s) deleted for 30 total byte(s)", ""], lines
    assert "out.lst kept: it holds this report" in run.screen("FATREDIR").lines(), run.screen("FATREDIR").dump()
    check = subprocess.run(["fsck.fat", "-n", run.image], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert check.returncode == 0, check.stdout.decode()


def test_deletion_under_the_log_keeps_the_file_standard_output_goes_to(run):
    """/L with standard output appended to NOTES.LST: the file holds this
    run's messages (a runtime error would go there), so it stays as it was."""
    assert run.code("APPEND") == 0
    assert files_left(run.drives["P"]) == ["NOTES.LST", "VESKO.LOG"]
    assert run.text_file_at(os.path.join(run.drives["P"], "NOTES.LST")) == "old notes\r\n"
    log = run.text_file_at(os.path.join(run.drives["P"], "VESKO.LOG")).split("\r\n")
    assert log[-3:] == ["", "1 file(s) deleted for 30 total byte(s)", ""], log
    screen = run.screen("APPEND")
    assert "notes.lst kept: it holds this run's messages" in screen.lines(), screen.dump()


def test_change_to_the_first_match_outlasts_the_program(run):
    assert run.code("FIRST") == 0
    assert run.text_file("FIRST.CWD").strip() == "C:\\DOCS\\OLD"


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

BANNER = ["", "VESKO  Ver. 3.2"]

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
    screen = run.screen(key)
    assert screen.lines()[:2] == BANNER, screen.dump()
    want = "Env. Variable = /N" if key == "ENV" else "Env. Variable Not Set"
    assert screen.text(2) == want, screen.dump()
    assert screen.attributes_of(1, "VESKO  ") == {YELLOW}
    assert screen.attributes_of(1, "Ver. 3.2") == {WHITE}
    assert screen.attributes(2, 0, 80) == {NORMAL}
    # The cursor was hidden during the run and has the user's shape again.
    assert run.screen("START").shape != dosbox.USER_CURSOR
    assert screen.shape == dosbox.USER_CURSOR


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


def test_refused_log_file_ends_the_run_with_the_error(run):
    # The emulator's CD-ROM drive refuses the log file; DOS reports that
    # as error 2.
    message = "Runtime error 002 at creating VESKO.LOG."
    assert run.report("REFUSED") == message + "\n"
    assert run.code("REFUSED") == 2
    screen = run.screen("REFUSED")
    assert message in screen.lines(), screen.dump()
