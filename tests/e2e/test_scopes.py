"""Where a search looks: /A walks every mapped drive from C: on, each from
its root, and skips a letter whose directory is missing; /P searches the
directories of PATH one by one, without their subdirectories."""

import os

import pytest

from harness import (BASE_ENV, Expected, TerminalRun, check_walk_order,
                     dir_column, report_lines, run_plain, split_report, terminal_report)


@pytest.fixture
def drives(tree):
    """Three drive trees under one fixture, each with .txt and .dat files."""
    for drive in "cdf":
        tree.file("%s/top%s.txt" % (drive, drive), size=1)
        tree.file("%s/sub/in%s.txt" % (drive, drive), size=10)
        tree.file("%s/sub/deeper/low%s.txt" % (drive, drive), size=100)
        tree.file("%s/sub/data%s.dat" % (drive, drive), size=1000)
    return tree.finish()


def test_all_drives_are_walked_in_letter_order(plain, drives):
    # Listed out of order, with E: unmapped in between.
    mapping = "F=%s;D=%s;C=%s" % (drives.path("f"), drives.path("d"), drives.path("c"))
    run = plain(["*.txt", "*.dat", "/A"], drives.root, cwd=drives.path("d"),
                VESKO_DRIVES=mapping)
    assert run.exit_status == 0, run.stderr[-2000:]
    headers, matches, summary = split_report(run.stdout, 2)
    assert headers == ["Searching for *.txt on all hard drives",
                       "Searching for *.dat on all hard drives"]
    walks = []
    for pattern in ("txt", "dat"):
        for drive in "cdf":
            expected = Expected(drives.path(drive), base=drive + ":\\")
            for rel in ["top%s.txt", "sub/in%s.txt", "sub/deeper/low%s.txt",
                        "sub/data%s.dat"]:
                if rel.endswith(pattern):
                    expected.add(rel % drive)
            walks.append(expected)
    at = 0
    for expected in walks:
        chunk = matches[at:at + expected.count]
        assert all(dir_column(line).startswith(expected.base) for line in chunk), (
            expected.base, matches)
        check_walk_order(chunk, expected)
        at += expected.count
    assert at == len(matches), matches
    assert summary == "12 file(s) found occupying 3,333 byte(s)"


@pytest.fixture
def path_dirs(tree):
    tree.file("c/p3/four.txt", size=4)
    tree.file("c/p3/five.txt", size=5)
    tree.file("c/p3/skip.dat", size=6)
    tree.file("c/p1/one.txt", size=1)
    tree.file("c/p2/two.txt", size=2)
    tree.file("c/p2/deep/three.txt", size=3)  # below a PATH directory: not searched
    tree.file("c/p2/deep.txt/inner.txt", size=7)
    tree.file("out/outside.txt", size=8)  # on no drive: left out
    return tree.finish()


def test_path_directories_in_their_order(plain, path_dirs):
    c = path_dirs.path("c")
    host_path = ":".join([os.path.join(c, "p3"), path_dirs.path("out"),
                          os.path.join(c, "gone"), os.path.join(c, "p1"),
                          os.path.join(c, "p2")])
    run = plain(["*.txt", "/P"], path_dirs.root, cwd=c,
                VESKO_DRIVES="C=%s" % c, PATH=host_path)
    assert run.exit_status == 0, run.stderr[-2000:]
    headers, matches, summary = split_report(run.stdout, 1)
    assert headers == ["Searching for *.txt in the PATH environment variable"]
    p3 = Expected(os.path.join(c, "p3"), base="c:\\p3\\").add("four.txt", "five.txt")
    p1 = Expected(os.path.join(c, "p1"), base="c:\\p1\\").add("one.txt")
    p2 = Expected(os.path.join(c, "p2"), base="c:\\p2\\").add("two.txt")
    assert sorted(matches[:2]) == sorted(p3.lines())
    assert matches[2:] == p1.lines() + p2.lines()
    assert summary == "4 file(s) found occupying 12 byte(s)"


@pytest.mark.parametrize("to_log", [False, True])
def test_path_not_set(vesko_bin, tree, to_log):
    tree.file("a.txt", size=1)
    tree.finish()
    env = {key: value for key, value in BASE_ENV.items() if key != "PATH"}
    env["VESKO_DRIVES"] = "C=%s" % tree.root
    args = [vesko_bin, "*.txt", "/P"] + (["/L"] if to_log else [])
    run = TerminalRun(args, env, tree.root)
    try:
        assert run.wait_exit() == 0
        lines = run.lines()
        where = lines.index("PATH environment variable not set!")
        assert lines[where - 1] == "", run.text()
        assert not any(lines[where + 1:]), run.text()
        assert not run.cursor_hidden()
        report = terminal_report(run, tree.root, to_log)
        assert report_lines(report) == [
            "Searching for *.txt in the PATH environment variable", ""]
    finally:
        run.close()


def test_path_not_set_without_terminal(vesko_bin, tree):
    env = {key: value for key, value in BASE_ENV.items() if key != "PATH"}
    env["VESKO_DRIVES"] = "C=%s" % tree.root
    run = run_plain([vesko_bin, "*.txt", "/P"], env, tree.root)
    assert run.exit_status == 0
    assert run.stdout == b"Searching for *.txt in the PATH environment variable\r\n\r\n"
    assert b"PATH environment variable not set!" in run.stderr
