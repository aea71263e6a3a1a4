"""The FreeDOS package VESKO.ZIP: its layout in 8.3 names, its LSM
description, its DOS text files, the same bytes when it is made again, and
the packaged VESKO.COM run in DOSBox on the unpacked package itself."""

import calendar
import os
import re
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import dosbox  # noqa: E402
from dosbox import Case  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import changes_md  # noqa: E402
import pytest_shared  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(REPO, "build")
VESKO_ZIP = os.environ.get("VESKO_ZIP", os.path.join(BUILD, "dos", "VESKO.ZIP"))
VESKO_COM = os.environ.get("VESKO_COM", os.path.join(BUILD, "dos", "VESKO.COM"))
SCRDUMP_COM = os.environ.get("VESKO_SCRDUMP", os.path.join(BUILD, "dos", "SCRDUMP.COM"))
PACKAGE_SCRIPT = os.environ.get("VESKO_FREEDOS_SCRIPT",
                                os.path.join(BUILD, "dos", "freedos-package.cmake"))

ENTRIES = ["APPINFO/VESKO.LSM", "BIN/VESKO.COM", "DOC/VESKO/CHANGES.TXT",
           "DOC/VESKO/LICENSE.TXT", "DOC/VESKO/VESKO.TXT"]
TEXTS = [e for e in ENTRIES if not e.endswith(".COM")]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy"]
DOS_NAME = re.compile(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def latest_version():
    """The newest version of CHANGES.md and its date."""
    found = re.search(r"^## (\S+) \((\d{4})-(\d\d)-(\d\d)\)$", read(os.path.join(REPO, "CHANGES.md"))
                      .decode(), re.M)
    assert found, "no version in CHANGES.md"
    return found.group(1), tuple(int(n) for n in found.groups()[1:])


@pytest.fixture(scope="module")
def package():
    if not os.path.exists(VESKO_ZIP):
        pytest.fail("no FreeDOS package at %s" % VESKO_ZIP)
    with zipfile.ZipFile(VESKO_ZIP) as z:
        yield z


def text_of(package, name):
    return package.read(name).decode("ascii").replace("\r\n", "\n")


def test_entries_are_the_package_layout_in_dos_names(package):
    names = package.namelist()
    assert names == ENTRIES  # sorted, no directory entries
    for name in names:
        for part in name.split("/"):
            assert DOS_NAME.fullmatch(part), name


def test_every_entry_bears_the_date_of_its_version(package):
    _, date = latest_version()
    for info in package.infolist():
        assert info.date_time == date + (0, 0, 0), info.filename
        assert info.external_attr >> 16 == 0o100644, info.filename


@pytest.mark.parametrize("name", TEXTS)
def test_text_files_are_dos_text(package, name):
    data = package.read(name)
    assert data.endswith(b"\r\n")
    assert b"\n" not in data.replace(b"\r\n", b""), "a line end without CR"
    assert b"\r" not in data.replace(b"\r\n", b""), "a CR without LF"
    assert re.fullmatch(rb"[\x20-\x7e\r\n]*", data), "not printable ASCII"
    for line in data.split(b"\r\n"):
        assert len(line) <= 79, line


def test_lsm_describes_the_package(package):
    version, (year, month, day) = latest_version()
    lines = text_of(package, "APPINFO/VESKO.LSM").split("\n")
    assert lines[0] == "Begin3" and lines[-2:] == ["End", ""]
    fields = [re.fullmatch(r"([A-Za-z-]+):\s+(\S.*)", line) for line in lines[1:-2]]
    assert all(fields), lines
    assert [f.group(1) for f in fields] == LSM_FIELDS
    values = {f.group(1): f.group(2) for f in fields}
    assert values["Title"] == "VESKO"
    assert values["Version"] == version
    assert values["Entered-date"] == "%04d-%02d-%02d" % (year, month, day)
    assert values["Author"] == values["Maintained-by"] == "The VESKO developers"
    assert "DOS" in values["Platforms"]
    assert values["Copying-policy"].startswith("MIT License")
    assert "LICENSE.TXT" in values["Copying-policy"]


# The entry CHANGES.TXT adds to the newest version: the figures of the
# VESKO.COM beside it.
FIGURES_ENTRY = re.compile(r"^- VESKO\.COM as packaged here: .*?memory\.\n", re.M | re.S)


def test_license_is_the_source_in_dos_form(package):
    assert text_of(package, "DOC/VESKO/LICENSE.TXT") == read(os.path.join(REPO, "LICENSE")).decode("ascii")


def test_changes_are_vesko_coms_own_in_plain_dos_text(package):
    """What each version changed for VESKO.COM: no maintainers' note, no
    Markdown, no entry of the Linux or Windows programs alone; the newest
    version's entries end with the figures of the VESKO.COM beside it."""
    text = text_of(package, "DOC/VESKO/CHANGES.TXT")
    added = FIGURES_ENTRY.search(text)
    assert added, text
    newest = changes_md.versions()[0][0]
    # The last entry of the newest version.
    assert text[added.end():].startswith("\n") or added.end() == len(text)
    assert text[:added.start()].count("\n%s (" % newest) == 1
    figures_entry = text[added.start():added.end()].rstrip("\n")[2:].split("\n  ")
    assert text == changes_md.plain_text("DOS", "VESKO.COM: what each version changed, newest first.",
                                         figures_entry)
    assert "`" not in text and "##" not in text and "maintainers" not in text
    flat = " ".join(text.split())
    for _, _, groups in changes_md.versions():
        for alone in groups["LINUX"] + groups["WINDOWS"] + groups["LONGNAMES"]:
            assert " ".join(" ".join(alone).replace("`", "").split()) not in flat


def test_program_is_the_built_vesko_com(package):
    assert package.read("BIN/VESKO.COM") == read(VESKO_COM)


def test_package_comes_out_the_same_when_made_again(tmp_path):
    made = pytest_shared.package_made_twice(PACKAGE_SCRIPT, str(tmp_path))
    assert made[0] == made[1] == read(VESKO_ZIP)


# ---- The packaged program in DOSBox, on the unpacked package as C: ------------

CASES = [
    Case("USAGE", ""),
    Case("DOCS", "C:\\DOC\\*.TXT"),
    Case("LSM", "/N /U *.LSM"),
]


@pytest.fixture(scope="module")
def unpacked(package, tmp_path_factory):
    """The package unpacked as FreeDOS's installer lays it out, each file
    with the date the package gives it."""
    root = tmp_path_factory.mktemp("package")
    package.extractall(root)
    for info in package.infolist():
        stamp = calendar.timegm(info.date_time + (0, 0, 0))
        os.utime(os.path.join(root, info.filename), (stamp, stamp))
    return str(root)


@pytest.fixture(scope="module")
def run(unpacked, tmp_path_factory):
    work = str(tmp_path_factory.mktemp("dosbox"))
    return dosbox.run_dosbox(work, [("C", unpacked, None)], CASES,
                             os.path.join(unpacked, "BIN", "VESKO.COM"), SCRDUMP_COM)


def usage_options(screen):
    """The options of the usage screen with their descriptions."""
    options = []
    for line in screen.lines():
        if line.startswith("/"):
            for cell in (line[:39], line[39:]):
                found = re.match(r"(/[A-Z0-9]+)\s+(?::\s+)?(\S.*?)\s*$", cell)
                if found:
                    options.append(found.groups())
    return options


def test_packaged_program_shows_its_version_and_options(run):
    version, _ = latest_version()
    screen = run.screen("USAGE")
    assert run.code("USAGE") == 0
    assert "VESKO  Ver. %s" % version in screen.lines(), screen.dump()
    assert len(usage_options(screen)) == 14, screen.dump()


def test_manual_documents_every_option_of_the_packaged_program(run, package):
    manual = text_of(package, "DOC/VESKO/VESKO.TXT")
    for option, description in usage_options(run.screen("USAGE")):
        entry = re.search(r"^    %s +(.*?)(?=^    \S|\n\n)" % re.escape(option), manual, re.S | re.M)
        assert entry, "%s is not in the manual" % option
        assert " ".join(entry.group(1).split()).lower().startswith(description.lower()), option


def dos_date():
    _, (year, month, day) = latest_version()
    return "%02d/%02d/%04d" % (month, day, year)


def test_packaged_program_finds_the_packaged_documents(run, package):
    assert run.code("DOCS") == 0
    lines = run.report("DOCS").split("\n")
    sizes = {e.split("/")[-1].lower(): package.getinfo(e).file_size for e in TEXTS
             if e.endswith(".TXT")}
    assert lines[:2] == ["Searching for *.txt in C:\\DOC\\", ""]
    listed = {}
    for line in lines[2:-3]:
        found = re.fullmatch(r" *(\S+) +(\d+)    a (\S+) +0:00  c:\\doc\\vesko\\", line)
        assert found and found.group(3) == dos_date(), line
        listed[found.group(1)] = int(found.group(2))
    assert listed == sizes
    assert lines[-3:] == ["", "3 file(s) found occupying {:,} byte(s)".format(sum(sizes.values())), ""]


def test_packaged_program_finds_its_description_by_name(run, package):
    assert run.code("LSM") == 0
    assert run.report("LSM") == (
        "Searching for *.LSM in all subdirectories\n\n\\APPINFO\\VESKO.LSM\n\n"
        "1 file(s) found occupying {} byte(s)\n".format(package.getinfo("APPINFO/VESKO.LSM").file_size))


# ---- The figures the documents give, measured ----------------------------------

LEAVE_COM = os.environ.get("VESKO_LEAVE", os.path.join(BUILD, "dos", "LEAVE.COM"))
SIZE_TEXT = re.compile(r"a (?:single )?file of\s+([\d,]+) bytes")
MEMORY_TEXT = re.compile(r"([\d,]+) bytes \((\d+) KB\)\s+of free\s+conventional memory")


def figures(package, name):
    text = text_of(package, name)
    size, memory = SIZE_TEXT.search(text), MEMORY_TEXT.search(text)
    assert size and memory, "%s gives no size or memory figure" % name
    return int(size.group(1).replace(",", "")), int(memory.group(1).replace(",", "")), int(memory.group(2))


@pytest.mark.parametrize("name", ["DOC/VESKO/VESKO.TXT", "DOC/VESKO/CHANGES.TXT"])
def test_the_documents_give_the_packaged_programs_size(package, name):
    size, memory, kb = figures(package, name)
    assert size == len(package.read("BIN/VESKO.COM"))
    assert figures(package, "DOC/VESKO/VESKO.TXT") == (size, memory, kb)
    assert kb == -(-memory // 1024)  # rounded up: what it needs
    assert memory % 16 == 0 and size < memory < 65536


def test_the_documented_memory_is_what_the_program_needs(package, unpacked, tmp_path):
    """LEAVE.COM leaves the program run next just so many paragraphs: the
    documented figure runs a tree 35 levels deep (the deepest a DOS path of
    79 characters holds with its file), 16 bytes less ends at once with
    "Not enough memory" (exit code 8) on the screen, the redirected report
    left empty."""
    _, memory, _ = figures(package, "DOC/VESKO/VESKO.TXT")
    tree = tmp_path / "tree"
    deep = tree.joinpath(*["A"] * 35)
    deep.mkdir(parents=True)
    (deep / "DEEP.TXT").write_bytes(b"x")
    com = os.path.join(unpacked, "BIN", "VESKO.COM")
    results = {}
    # Each in an emulator of its own: the first helper stays resident.
    for key, paragraphs in (("FITS", memory // 16), ("SHORT", memory // 16 - 1)):
        case = Case(key, "DEEP.TXT", before=("C:", "CD \\", "D:\\LEAVE.COM %d" % paragraphs))
        run = dosbox.run_dosbox(str(tmp_path / key), [("C", str(tree), None)], [case], com, SCRDUMP_COM,
                                helpers=[LEAVE_COM])
        results[key] = run.code(key), run.report(key), run.screen(key)
    code, report, _ = results["FITS"]
    assert code == 0 and "\\a" * 35 + "\\\n" in report and "1 file(s) found" in report, report
    code, report, screen = results["SHORT"]
    assert (code, report) == (8, "")
    assert "Not enough memory" in screen.lines(), screen.dump()
