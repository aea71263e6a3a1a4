"""/K: only files whose first 60 bytes hold "PKLITE" or "LZ91" are listed,
tagged by kind; FIFOs and directories are never opened, and a file that
cannot be opened ends the run."""

import os

import pytest

from harness import NOBODY, Expected, check_walk_order, report_lines, split_report

PK, LZ = "(PK-Lite) ", "(LZ-Exe)  "


def header(size, *markers):
    """`size` bytes of filler with each (position, text) placed at its
    position, the first byte being position 1."""
    data = bytearray(b"-" * size)
    for position, text in markers:
        data[position - 1:position - 1 + len(text)] = text
    return bytes(data[:size])


FILES = {
    "pkfront.exe": (header(80, (1, b"PKLITE")), PK),
    "pkmid.exe": (header(200, (1, b"MZ"), (31, b"PKLITE Copr. 1990")), PK),
    "pklast.com": (header(60, (55, b"pklite")), PK),  # ends on byte 60
    "pklate.exe": (header(80, (56, b"PKLITE")), None),  # would need byte 61
    "lzlast.exe": (header(100, (57, b"LZ91")), LZ),
    "lzlate.exe": (header(100, (58, b"LZ91")), None),
    "lzshort.exe": (b"xxLz91", LZ),
    "pkafter.exe": (header(80, (10, b"LZ91"), (40, b"PKLITE")), PK),
    "lzafter.exe": (header(80, (10, b"PKLITE"), (40, b"LZ91")), LZ),
    "plain.exe": (header(80, (1, b"MZ PKLIT LZ9 PK LITE L Z91")), None),
    "empty.exe": (b"", None),
    "sub/notes.txt": (b"PKLITE is what made this small", PK),
    "sub/lz.dat": (b"LZ91", LZ),
}


@pytest.fixture
def probe_tree(tree):
    for rel, (data, _) in FILES.items():
        tree.file(rel, data=data)
    tree.dir("sub/pkdir.exe")
    tree.finish()
    # A FIFO with a marker waiting in it: a probe that opened and read it
    # would list it, or take the bytes away.
    fifo = os.open(tree.fifo("sub/pipe.exe"), os.O_RDWR | os.O_NONBLOCK)
    os.write(fifo, b"PKLITE")
    yield tree
    try:
        assert os.read(fifo, 100) == b"PKLITE", "the FIFO was read"
    finally:
        os.close(fifo)


def tagged(lines):
    """The match lines split into their tags and the lines behind them."""
    return [line[:len(PK)] for line in lines], [line[len(PK):] for line in lines]


@pytest.mark.parametrize("options", [[], ["/N"], ["/F", "/U"]])
def test_only_marked_files_are_listed_with_their_tags(plain, probe_tree, options):
    upper, names_only = "/U" in options, "/N" in options
    run = plain(["*.*", "/K"] + options, probe_tree.root, timeout=10)
    assert run.exit_status == 0, run.stderr[-2000:]
    headers, matches, summary = split_report(run.stdout, 2)
    assert headers == ["Searching for *.* in all subdirectories",
                       "Searching for compressed files"]
    marked = [rel for rel, (_, tag) in FILES.items() if tag]
    expected = Expected(probe_tree.root, upper=upper, names_only=names_only)
    expected.add(*marked)
    tags, lines = tagged(matches)
    check_walk_order(lines, expected)
    tag_of = {Expected(probe_tree.root, upper=upper, names_only=names_only)
              .add(rel).lines()[0]: FILES[rel][1] for rel in marked}
    assert [tag_of[line] for line in lines] == tags
    assert summary == "%d file(s) found occupying %s byte(s)" % (
        len(marked), format(sum(len(FILES[rel][0]) for rel in marked), ","))


def test_the_tags_on_the_terminal_run(term, probe_tree):
    run = term(["*.exe", "/K"], probe_tree.root)
    assert run.wait_exit() == 0
    _, matches, _ = split_report(run.stdout(), 2)
    assert sorted(matches) == sorted(
        tag + line for rel, (_, tag) in FILES.items()
        if tag and rel.endswith(".exe")
        for line in Expected(probe_tree.root).add(rel).lines())
    assert not run.cursor_hidden()


def test_unreadable_file_ends_the_run(plain, tree):
    tree.file("first.exe", data=b"LZ91", mode=0o644)
    tree.file("sub/locked.exe", data=b"PKLITE", mode=0o000)
    tree.finish()
    run = plain(["*.exe", "/K"], tree.root, uid=NOBODY, timeout=10)
    assert run.exit_status == 5, run.stderr[-2000:]
    lines = report_lines(run.stdout)
    assert lines[:3] == ["Searching for *.exe in all subdirectories",
                         "Searching for compressed files", ""]
    # The subdirectory is walked first: nothing was listed before it.
    assert len(lines) == 4, lines
    assert lines[3].startswith("Runtime error 005 at opening "), lines[3]
    assert "locked.exe" in lines[3], lines[3]
    assert "Runtime error 005 at opening " in run.stderr.decode("latin-1")


def test_names_beginning_with_a_dot_are_never_opened(plain, tree):
    # On Linux these are ordinary hidden files: one holding a marker would
    # be listed, an unreadable one would end the run, if the probe opened
    # them.
    tree.file("seen.exe", data=b"PKLITE")
    tree.file(".marked.exe", data=b"PKLITE", mode=0o644)
    tree.file("sub/.locked.exe", data=b"LZ91", mode=0o000)
    tree.finish()
    run = plain(["*.exe", "/K", "/N"], tree.root, uid=NOBODY, timeout=10)
    assert run.exit_status == 0, run.stderr[-2000:]
    assert report_lines(run.stdout) == [
        "Searching for *.exe in all subdirectories", "Searching for compressed files", "",
        PK + "\\seen.exe", "", "1 file(s) found occupying 6 byte(s)"]
