"""Long names on Linux, as a new user meets them: a typed name selects
exactly the files it names (and /DY deletes exactly those), every typed
character counts, names are reported as the host spells them, columns line
up for names with accents and wide characters, and a slash separates
directories."""

import os
import subprocess
import types

import pytest

import harness
from harness import make_env, report_lines

NAMES = [
    "document_final.doc", "document_draft.doc", "documents.doc", "report.tmpl",
    "data.tmp.keep", "x.tmp", "a.tar.gz", "notes.txt.bak", "notes.txt",
    "main.c", "main.c.orig", "abc", ".bashrc", "jquery.min.js", "README",
    "README.md", "readme.txt", "Makefile", "a_long_b.txt", "a_long.txt",
    "file.txt", "file1.txt",
]


# The names holding an "o": not abc, main.c, x.tmp (DOS would take every name).
O_NAMES = ["a_long.txt", "a_long_b.txt", "document_draft.doc", "document_final.doc", "documents.doc",
             "main.c.orig", "notes.txt", "notes.txt.bak", "report.tmpl"]


@pytest.fixture
def at_terminal(term):
    """Runs the program in a pseudo-terminal, as a user would, and gives its
    exit status and the report it wrote to standard output."""
    def run(args, root):
        started = term(args, root)
        status = started.wait_exit()
        return types.SimpleNamespace(exit_status=status, stdout=started.stdout())
    return run


@pytest.fixture
def long_tree(tree):
    for name in NAMES:
        tree.file(name, size=1)
    return tree.finish()


def add_directories(tree):
    tree.file("src/one.c", size=2)
    tree.file("src/two.h", size=3)
    tree.file("Foo/in_upper.txt", size=4)
    tree.file("foo/in_lower.txt", size=5)
    tree.finish()


def names_found(run):
    """The host names a names-only report lists, relative to the root."""
    lines = report_lines(run.stdout)
    body = lines[lines.index("") + 1:-2]
    return sorted(line.lstrip("\\").replace("\\", "/") for line in body)


def files_left(tree):
    return sorted(os.path.relpath(os.path.join(top, f), tree.root)
                  for top, _, files in os.walk(tree.root) for f in files)


# What each typed name finds in the root (names-only form, so the whole
# host name shows), and why.
@pytest.mark.parametrize("typed, header, found", [
    # The whole name counts: no cut to 8.3 selects the other document*.doc.
    ("document_final.doc", "document_final.doc", ["document_final.doc"]),
    # An extension is the whole rest of the name: no .tmpl, no .tmp.keep.
    ("*.tmp", "*.tmp", ["x.tmp"]),
    ("*.txt", "*.txt", ["a_long.txt", "a_long_b.txt", "file.txt", "file1.txt", "notes.txt", "readme.txt"]),
    ("*.gz", "*.gz", ["a.tar.gz"]),
    (".bashrc", "*.bashrc", [".bashrc"]),
    ("jquery.min.js", "jquery.min.js", ["jquery.min.js"]),
    ("main.c.*", "main.c.*", ["main.c", "main.c.orig"]),
    # A character after a `*` counts: only names holding an o.
    ("*o*", "*o*.*", O_NAMES),
    ("a*b.txt", "a*b.txt", ["a_long_b.txt"]),
    ("file?.txt", "file?.txt", ["file.txt", "file1.txt"]),
    # Without an extension, any extension or none, and case does not matter.
    ("readme", "readme.*", ["README", "README.md", "readme.txt"]),
])
def test_typed_name_finds_what_it_names(at_terminal, long_tree, typed, header, found):
    run = at_terminal([typed, "/N"], long_tree.root)
    assert run.exit_status == 0
    assert report_lines(run.stdout)[0] == "Searching for %s in all subdirectories" % header
    assert names_found(run) == found


@pytest.mark.parametrize("typed, gone", [
    ("document_final.doc", ["document_final.doc"]),
    ("*.tmp", ["x.tmp"]),
    ("*o*", O_NAMES),
])
def test_delete_without_asking_removes_exactly_the_named_files(at_terminal, long_tree, typed, gone):
    before = files_left(long_tree)
    run = at_terminal([typed, "/DY"], long_tree.root)
    assert run.exit_status == 0
    assert files_left(long_tree) == sorted(set(before) - set(gone))
    assert report_lines(run.stdout)[-1].startswith("%d file(s) deleted" % len(gone))


def test_names_and_directories_as_the_host_spells_them(at_terminal, long_tree):
    add_directories(long_tree)
    run = at_terminal(["*.*", "/N"], long_tree.root)
    assert run.exit_status == 0
    listed = names_found(run)
    assert "README.md" in listed and "Makefile" in listed
    assert "Foo/in_upper.txt" in listed and "foo/in_lower.txt" in listed
    upper = at_terminal(["*.*", "/N", "/U"], long_tree.root)
    assert "MAKEFILE" in names_found(upper)
    assert "FOO/IN_UPPER.TXT" in names_found(upper) and "FOO/IN_LOWER.TXT" in names_found(upper)


# The header and the report show the directory as typed (slashes as
# backslashes): on a case-sensitive host another case names another one.
@pytest.mark.parametrize("typed, header, shown", [
    ("src/*.c", "src\\", "src\\"),
    ("C:/src/*.c", "C:\\src\\", "c:\\src\\"),
    ("./src/*.c", ".\\src\\", ".\\src\\"),
])
def test_slash_separates_directories(at_terminal, long_tree, typed, header, shown):
    add_directories(long_tree)
    run = at_terminal([typed, "/N"], long_tree.root)
    assert run.exit_status == 0, typed
    lines = report_lines(run.stdout)
    assert lines[0] == "Searching for *.c in " + header
    assert lines[2:-2] == [shown + "one.c"]


# The hint names the drive whose root holds the typed path (the longest
# root), quoted so that the shell passes it as shown; a path on no drive is
# said to be on none.
@pytest.mark.parametrize("drives, typed, hint", [
    ("C=/", "/usr/include/*.h", "To search that path, write 'C:/usr/include/*.h'"),
    ("C={root};D=/usr", "/usr/include/*.h", "To search that path, write 'D:/include/*.h'"),
    ("C=/;D=/usr", "/usr/*.h", "To search that path, write 'D:/*.h'"),
    ("C={root}", "/usr/include/*.h", "No mapped drive holds /usr/include, so that path cannot be searched"),
])
def test_host_path_typed_as_an_option_gets_a_hint(term, long_tree, drives, typed, hint):
    run = term([typed], long_tree.root, VESKO_DRIVES=drives.format(root=long_tree.root))
    assert run.wait_exit() == 1
    lines = run.lines()
    at = lines.index("Invalid Option : " + typed.upper())
    assert lines[at + 1:at + 3] == [hint, "vesko --help lists the options."], run.text()


def test_the_hint_runs_as_shown(term, long_tree, vesko_bin):
    """The hint, pasted into a shell, finds what the path holds."""
    long_tree.file("inc/deep/x.h", size=3)
    long_tree.finish()
    drives = "C=/;D=%s" % long_tree.path("inc")
    run = term([long_tree.path("inc") + "/deep/*.h"], long_tree.root, VESKO_DRIVES=drives)
    assert run.wait_exit() == 1
    hint = next(line for line in run.lines() if line.startswith("To search that path, write "))
    typed = hint[len("To search that path, write "):]
    assert typed == "'D:/deep/*.h'"
    env = make_env(long_tree.root, VESKO_DRIVES=drives)
    found = subprocess.run("%s %s /N" % (vesko_bin, typed), shell=True, env=env, cwd=long_tree.root,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=30, start_new_session=True)
    assert found.returncode == 0
    # (Whichever case the drive letter is shown in.)
    assert "d:\\deep\\x.h" in [line.lower() for line in report_lines(found.stdout)], found.stdout


def test_no_hint_for_an_option(term, long_tree):
    short = term(["/x"], long_tree.root)
    assert short.wait_exit() == 1
    assert not any(line.startswith("To search") for line in short.lines())


def unicode_tree(tree):
    for name in ["café.txt", "cafe\u0301s.txt", "日本.txt", "Äbc.txt", "abc.txt", "bad\udcff.txt"]:
        tree.file(os.fsencode(name).decode("utf-8", "surrogateescape"), size=1)
    return tree.finish()


def test_columns_line_up_on_the_terminal(tree, vesko_bin):
    unicode_tree(tree)
    run = harness.TerminalRun([vesko_bin, "*.txt"], make_env(tree.root), tree.root,
                              stdout_to_terminal=True)
    try:
        assert run.wait_exit() == 0
        rows = [r for r in range(run.screen.lines) if ".txt" in run.screen.row_text(r)
                and "Searching" not in run.screen.row_text(r)]
        assert len(rows) == 6, run.text()
        for r in rows:
            cells = run.screen.buffer[r]
            # The name ends in column 12 and the size field follows the blank.
            assert cells[11].data == "t" and cells[12].data == " ", run.screen.row_text(r)
            assert cells[20].data == "1", run.screen.row_text(r)
    finally:
        run.close()


def test_upper_case_and_unicode_letters(at_terminal, tree):
    unicode_tree(tree)
    run = at_terminal(["café.txt", "/U", "/N"], tree.root)
    assert run.exit_status == 0
    lines = run.stdout.decode("utf-8", "surrogateescape").split("\r\n")
    assert lines[0] == "Searching for CAFÉ.TXT in all subdirectories"
    assert "\\CAFÉ.TXT" in lines
    found = at_terminal(["ä*", "/N"], tree.root)
    assert found.stdout.decode("utf-8").split("\r\n")[2] == "\\Äbc.txt"
    # A name that is not UTF-8 is shown byte for byte.
    bad = at_terminal(["bad*", "/N"], tree.root)
    assert b"\\bad\xff.txt\r\n" in bad.stdout


def test_progress_line_shows_directories_as_the_host_spells_them(term, long_tree):
    add_directories(long_tree)
    run = term(["*.none"], long_tree.root)
    assert run.wait_exit() == 0
    shown = {text for _, text in run.screen.snapshots}
    assert "\\Foo\\" in shown and "\\foo\\" in shown, shown
    upper = term(["*.none", "/U"], long_tree.root)
    assert upper.wait_exit() == 0
    assert "\\FOO\\" in {text for _, text in upper.screen.snapshots}
