"""The documents' examples for DOS, each run by VESKO.COM in DOSBox on a
fixture drive C: of its own, from C:\\ as the user types it (the program is
D:\\VESKO.COM, the same file as the user's VESKO)."""

import os
import re
import shutil
import sys

import pytest

import extract
from test_examples import check_files, check_output

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dos"))
import dosbox  # noqa: E402

BUILD = os.path.join(extract.REPO, "build")
VESKO_COM = os.environ.get("VESKO_COM", os.path.join(BUILD, "dos", "VESKO.COM"))
SCRDUMP_COM = os.environ.get("VESKO_SCRDUMP", os.path.join(BUILD, "dos", "SCRDUMP.COM"))

DOS = [e for e in extract.listed_examples() if e.run == "dos"]

WHEN = dosbox.stamp(1994, 3, 28, 9, 45)
FILES = {
    "AUTO.BAT": (10, WHEN),
    "GAMES/START.BAT": (20, WHEN),
    "DOCS/README.TXT": (30, WHEN),
    "DOCS/SUB/NOTES.TXT": (40, WHEN),
    "LETTER.TXT": (50, WHEN),
    "README": (60, WHEN),
    "KEEP.TMP": (1, WHEN),
    "TEMP/A.TMP": (2, WHEN),
    "TEMP/OLD/B.TMP": (3, WHEN),
    "UTIL/TOOL.EXE": (dosbox.exe_with(b"PKLITE Copr."), WHEN),
    "UTIL/SMALL.EXE": (dosbox.exe_with(b"LZ91"), WHEN),
    "UTIL/PLAIN.EXE": (dosbox.exe_with(b"NOTHING"), WHEN),
    "WORK/LETTER.DOC": (70, WHEN),
}


@pytest.mark.parametrize("example", DOS, ids=[repr(e) for e in DOS])
def test_dos_example(example, tmp_path):
    if shutil.which("dosbox") is None:
        pytest.fail("dosbox is not installed (Debian package dosbox): the DOS examples cannot be tried")
    drive_c = str(tmp_path / "c")
    os.makedirs(drive_c)
    dosbox.build_tree(drive_c, FILES, WHEN)
    command = re.split(r"\s{2,}", example.line)[0]
    assert command.startswith("VESKO "), example
    redirected = ">" in command
    before = ["C:", "CD \\"] + ["SET " + a for a in example.many("env")]
    after = ["SET " + a.partition("=")[0] + "=" for a in example.many("env")]
    case = dosbox.Case("EXAMPLE", command[len("VESKO "):], before=before, after=after, redirect=not redirected)
    result = dosbox.run_dosbox(str(tmp_path / "work"), [("C", drive_c, None)], [case], VESKO_COM, SCRDUMP_COM)
    report = "" if redirected else result.report("EXAMPLE")
    screen = "\n".join(result.screen("EXAMPLE").lines())
    check_output(example, report, screen)
    if example.one("exit") is not None:
        assert result.code("EXAMPLE") == int(example.one("exit")), "%s:\n%s\n%s" % (example, report, screen)
    check_files(example, drive_c)
