"""What VESKO.COM leaves on its fixture drives in DOSBox: deleted files, log
files (and a drive that refuses one), the file a report is redirected to,
the directory of the first match. One start of the emulator runs the
table, as for the reports. Nor can a read-only bit be shown here: DOSBox's
drives report none (a host file of mode 444 included) and its ATTRIB sets
none, so the bit put back after a failed deletion is checked on the scripted
DOS (DeleteSafety.AFailedDeletionPutsTheAttributesBack in tests/core)."""

import os
import re
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dos_cases  # noqa: E402
import dosbox  # noqa: E402
from dos_cases import C_FILES, DIR_TIME, NORMAL, WHITE, T, expect_report  # noqa: E402
from dosbox import Case  # noqa: E402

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
# to a file of the tree (P:\NOTES.LST).
O_FILES = {
    "KEEP.LST": (10, T),
    "SUB/A.LST": (20, T),
}
P_FILES = {
    "NOTES.LST": (b"old notes\r\n", T),
    "SUB/B.LST": (30, T),
}

CASES = [
    # A longer log first, which the next run's log must replace whole.
    Case("LOGLONG", "/L C:\\*.*", before=("D:", "CD \\OUT")),
    Case("LOG", "/L C:\\DOCS\\OLD\\*.TXT", before=("D:", "CD \\OUT")),
    Case("FIRST", "/C1 C:\\DOCS\\*.TXT", before=("D:", "CD \\OUT"), after=("CD > D:\\OUT\\FIRST.CWD",)),
    Case("REFUSED", "/L *.TXT", before=("R:",)),
    Case("LOGDEL", "/DY /L *.LOG", before=("L:", "CD \\SUB")),
    Case("LOGNEAR", "/DY /L VESKO.LOG", before=("M:", "CD \\LOGS")),
    Case("REDIR", "*.lst /dy > OUT.LST", before=("O:", "CD \\"), redirect=False),
    Case("APPEND", "/dy /l *.lst >> NOTES.LST", before=("P:", "CD \\"), redirect=False),
    Case("FATREDIR", "*.lst /dy > OUT.LST", before=("I:", "CD \\"), redirect=False),
    # Last on C:, as it deletes files there.
    Case("DELETE", "/DY C:\\JUNK\\*.TMP"),
]


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    work, drives = dos_cases.fixture_drives(
        tmp_path_factory, {"C": C_FILES, "L": L_FILES, "M": M_FILES, "O": O_FILES, "P": P_FILES})
    drives["R"] = os.path.join(work, "r")
    os.makedirs(drives["R"])
    image = make_floppy_image(os.path.join(work, "fat.img"), O_FILES, os.path.join(work, "fat-files"))
    mounts = [(letter, drives[letter], None) for letter in "CLMOP"]
    mounts += [("I", image, "floppy-image"), ("R", drives["R"], "cdrom")]
    result = dos_cases.run_table(work, mounts, CASES)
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


def check_redirected_report(text):
    """OUT.LST as the run deleting *.LST from its drive (O: or I:) left it."""
    lines = text.split("\r\n")
    assert lines[:4] == [
        "Searching for *.lst in all subdirectories", "",
        "       a.lst       20    a 03/28/1994     9:45  \\sub\\",
        "    keep.lst       10    a 03/28/1994     9:45  \\"], lines
    # Made by the redirection as the run started: listed as it was then.
    assert re.fullmatch(r"     out\.lst +\d+    a \d\d/\d\d/\d{4} +\d+:\d\d  \\", lines[4]), lines
    assert lines[5:] == ["", "2 file(s) deleted for 30 total byte(s)", ""], lines


def test_deletion_keeps_the_file_its_report_is_redirected_to(run):
    """VESKO *.LST /DY > OUT.LST: OUT.LST is a match, and it holds the
    report: it stays, whole, and says what went."""
    assert run.code("REDIR") == 0
    check_redirected_report(run.text_file_at(os.path.join(run.drives["O"], "OUT.LST")))
    assert files_left(run.drives["O"]) == ["OUT.LST"]
    assert "out.lst kept: it holds this report" in run.screen("REDIR").lines(), run.screen("REDIR").dump()


def test_on_a_fat_image_too_the_redirected_report_is_kept_and_the_disk_sound(run):
    """The same run on the emulator's own FAT file system: OUT.LST stays,
    whole, the others go, and the file system checks clean."""
    assert run.code("FATREDIR") == 0
    assert image_files(run.image) == ["OUT.LST"]
    out = subprocess.run(["mtype", "-i", run.image, "::OUT.LST"], check=True, stdout=subprocess.PIPE).stdout
    check_redirected_report(out.decode("cp437"))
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


def test_refused_log_file_ends_the_run_with_the_error(run):
    # The emulator's CD-ROM drive refuses the log file; DOS reports that
    # as error 2.
    message = "Runtime error 002 at creating VESKO.LOG."
    assert run.report("REFUSED") == message + "\n"
    assert run.code("REFUSED") == 2
    screen = run.screen("REFUSED")
    assert message in screen.lines(), screen.dump()


# ---- Screens ---------------------------------------------------------------------

@pytest.mark.parametrize("key", [case.key for case in CASES])
def test_banner_and_cursor_of_every_run(run, key):
    dos_cases.check_banner_and_cursor(run, key)
