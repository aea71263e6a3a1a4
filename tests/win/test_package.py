"""The Windows zip as its users meet it: its layout and line ends, the same
bytes when it is made again, and an install in a fresh Wine prefix that
follows its README.txt: unpacked into the folder the README names, that
folder on PATH, then vesko /?, a search and vesko.cmd /CD."""

import os
import re
import shutil
import sys
import zipfile

import pytest

import harness
import wine as winelib

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import changes_md  # noqa: E402
import pytest_shared  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIN_BUILD = os.path.dirname(winelib.EXE) if winelib.EXE else os.path.join(REPO, "build", "win")
VERSION = re.search(r"^project\(vesko VERSION (\S+)", open(os.path.join(REPO, "CMakeLists.txt")).read(), re.M)
ZIP = os.path.join(WIN_BUILD, "vesko-%s-win64.zip" % VERSION.group(1))
SCRIPT = os.path.join(WIN_BUILD, "windows-package.cmake")

ENTRIES = ["CHANGES.txt", "LICENSE.txt", "README.txt", "vesko.cmd", "vesko.exe", "vesko.ps1"]
TEXTS = [e for e in ENTRIES if not e.endswith(".exe")]


@pytest.fixture(scope="module")
def package():
    if not os.path.isfile(winelib.EXE):
        pytest.skip("vesko.exe was not built (no mingw-w64 cross compiler)")
    assert os.path.isfile(ZIP), "the build made no zip at %s" % ZIP
    with zipfile.ZipFile(ZIP) as z:
        yield z


def readme(package):
    return package.read("README.txt").decode("ascii").replace("\r\n", "\n")


def test_every_file_stands_at_the_top_of_the_zip(package):
    assert package.namelist() == ENTRIES  # sorted, no folder, no directory entries
    for info in package.infolist():
        assert info.external_attr >> 16 == 0o100644, info.filename
    assert package.read("vesko.exe")[:2] == b"MZ"


@pytest.mark.parametrize("name", TEXTS)
def test_texts_have_cr_lf_line_ends(package, name):
    data = package.read(name)
    assert data.endswith(b"\r\n"), name
    assert b"\n" not in data.replace(b"\r\n", b""), "a line end without CR"
    assert b"\r" not in data.replace(b"\r\n", b""), "a CR without LF"


def test_the_license_is_the_projects(package):
    with open(os.path.join(REPO, "LICENSE"), "rb") as f:
        license = f.read()
    assert package.read("LICENSE.txt").replace(b"\r\n", b"\n") == license
    assert b"MIT License" in license


def test_the_changelog_is_vesko_exes_own(package):
    """What each version changed for vesko.exe, plain text: no maintainers'
    note, no Markdown, no entry that is the Linux or DOS program's alone."""
    text = package.read("CHANGES.txt").decode("ascii").replace("\r\n", "\n")
    assert text == changes_md.plain_text("WINDOWS", "vesko.exe: what each version changed, newest first.")
    assert "`" not in text and "##" not in text and "maintainers" not in text
    flat = " ".join(text.split())
    for version, _, groups in changes_md.versions():
        assert flat.count("- ") >= len(changes_md.entries_for("WINDOWS", version))
        for alone in groups["LINUX"] + groups["DOS"]:
            assert " ".join(" ".join(alone).replace("`", "").split()) not in flat
    assert text.count("\n3.2 (") <= 1 and re.search(r"^\d\S* \(\d{4}-\d\d-\d\d\)\n-+\n", text, re.M)


def test_every_path_in_the_readme_names_a_file_of_the_zip(package):
    """The folder the README unpacks into, followed by a file name, is a
    file the zip puts there: the PATH, doskey and profile lines work."""
    text = readme(package)
    folder = install_folder(package)
    named = re.findall(re.escape(folder) + r"\\(\w+(?:\.\w+)*)", text)
    assert {"vesko.exe", "vesko.cmd", "vesko.ps1"} <= set(named), named
    for name in named:
        assert name in ENTRIES, name


def test_the_zip_comes_out_the_same_when_made_again(package, tmp_path):
    made = pytest_shared.package_made_twice(SCRIPT, str(tmp_path))
    with open(ZIP, "rb") as f:
        assert made[0] == made[1] == f.read()


# ---- Installed as README.txt says, in a prefix of its own ---------------------

def install_folder(package):
    """The folder README.txt's install steps unpack the zip into."""
    found = re.search(r"unpacking it into\s+(C:\\Program\s+Files\\\w+)", readme(package))
    assert found, "README.txt names no folder to unpack into"
    return re.sub(r"\s+", " ", found.group(1))


@pytest.fixture(scope="module")
def fresh(package):
    """A prefix with no vesko in it but the unpacked zip; T: a tree."""
    w = winelib.Wine()
    os.unlink(os.path.join(w.prefix, "dosdevices", "s:"))  # the helpers of the other tests
    yield w
    w.close()


def batch(w, name, text):
    """A batch file in C:\\, the prefix's own drive."""
    with open(os.path.join(w.drive_c, name), "wb") as f:
        f.write(text.encode())
    return "C:\\" + name


def test_installed_as_the_readme_says(package, fresh):
    folder = install_folder(package)
    host_folder = os.path.join(fresh.drive_c, *folder[3:].split("\\"))
    os.makedirs(host_folder)
    package.extractall(host_folder)
    tree = harness.Tree(base="/tmp")
    run = None
    try:
        fresh.map("t", tree.root)
        tree.file("SUB/DEEP/C.TXT", size=1)
        tree.file("A.TXT", size=2)
        tree.finish()
        # A search without a console, its report read from standard output;
        # vesko.cmd at a console; the usage screen.
        on_path = "@echo off\r\nset \"PATH=%s;%%PATH%%\"\r\n" % folder
        status, out, err = fresh.run_raw(["wine", "cmd", "/c", batch(fresh, "find.cmd", on_path + "vesko T:\\*.TXT /N\r\n")],
                                         tree.root)
        assert status == 0, (out, err)
        assert out.decode().splitlines()[2:4] == ["t:\\SUB\\DEEP\\C.TXT", "t:\\A.TXT"], out
        script = batch(fresh, "cd.cmd", on_path + "C:\r\ncd \\windows\r\ncall vesko.cmd /CD C.TXT T:\\SUB\\\r\n"
                       "echo status=%ERRORLEVEL%\r\necho now=%CD%\r\n")
        run = harness.TerminalRun(["wine", "cmd", "/c", script], fresh.env, tree.root, timeout=60,
                                  stdout_to_terminal=True)
        run.wait_for_text("CHANGE TO DIR")
        assert run.settle()
        run.send(b"y")
        assert run.wait_exit() == 0
        lines = [line.rstrip() for line in run.lines()]
        assert "status=0" in lines, run.text()
        assert "now=T:\\SUB\\DEEP" in [line.upper().replace("NOW=", "now=") for line in lines], run.text()
        # The usage screen asked for as on Windows.
        status, out, err = fresh.run_raw(["wine", "cmd", "/c", batch(fresh, "usage.cmd", on_path + "vesko /?\r\n")],
                                         tree.root)
        assert status == 0 and b"Command Syntax:" in out, (out, err)
    finally:
        if run:
            run.close()
        tree.remove()
        shutil.rmtree(host_folder, ignore_errors=True)
