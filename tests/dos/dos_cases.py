"""What the DOSBox test files share: the programs under test, drive C:'s
tree and the times of every tree, the text screen's colours, the start of
one file's table of invocations, and what every run of a table must leave
on the screen (its banner, the cursor's shape)."""

import os
import shutil

import pytest

import dosbox
from dosbox import stamp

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


def fixture_drives(tmp_path_factory, trees, programs=()):
    """Fails without DOSBox, VESKO.COM, SCRDUMP.COM or one of `programs`;
    builds each tree (letter -> files, as build_tree takes them) in a folder
    of its own. Returns the work folder and the drives' folders by letter."""
    if shutil.which("dosbox") is None:
        pytest.fail("dosbox is not installed (Debian package dosbox): the DOS program cannot be tested")
    for path in (VESKO_COM, SCRDUMP_COM) + tuple(programs):
        if not os.path.isfile(path):
            pytest.fail("%s is not built" % path)
    work = str(tmp_path_factory.mktemp("dos"))
    drives = {letter: os.path.join(work, letter.lower()) for letter in trees}
    for letter, files in trees.items():
        dosbox.build_tree(drives[letter], files, DIR_TIME)
    return work, drives


def run_table(work, mounts, cases):
    return dosbox.run_dosbox(work, mounts, cases, VESKO_COM, SCRDUMP_COM)


def expect_report(run, key, text, code=0):
    assert run.report(key) == text
    assert run.code(key) == code


BANNER = ["", "VESKO  Ver. 3.2"]


def check_banner_and_cursor(run, key):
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
