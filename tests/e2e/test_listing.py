"""Listing real directory trees: the match lines and their order, the
progress line, the filters and output forms, and the host's awkward cases
(long names, names differing in case, links, locked and very deep trees)."""

import os

import pytest

from harness import (NOBODY, Expected, check_walk_order, dos_time,
                     make_deep_chain, match_line, report_lines, shown_dir_of,
                     split_report)


@pytest.fixture
def listing_tree(tree):
    tree.file("top.txt", size=1234, mtime=dos_time(1993, 12, 5, 14, 7, 20), mode=0o444)
    tree.file("notes.dat", size=50)
    tree.file("a/x.txt", size=104857, mtime=dos_time(1994, 3, 28, 9, 45, 30))
    tree.file("a/a1/deep.txt", size=0, mtime=dos_time(2001, 10, 31, 0, 0, 0))
    tree.file("a/a1/more.txt", size=5, mtime=dos_time(2010, 1, 1, 10, 5, 40))
    tree.file("b/y.txt", size=123456789)
    tree.file("b/big.txt", size=5_000_000_000)
    tree.file("b/Mixed.TXT", size=7, mtime=dos_time(2099, 7, 4, 23, 59, 2))
    tree.file(".git/secret.txt", size=1)  # never walked
    tree.dir("c")
    tree.dir("a", mtime=dos_time(1999, 2, 3, 4, 5, 6))
    return tree.finish()


LISTED = ["top.txt", "a/x.txt", "a/a1/deep.txt", "a/a1/more.txt",
          "b/y.txt", "b/big.txt", "b/Mixed.TXT"]


def read_report(run, tree, to_log):
    if not to_log:
        assert not os.path.exists(tree.path("VESKO.LOG"))
        return run.stdout()
    assert run.stdout() == b""
    with open(tree.path("VESKO.LOG"), "rb") as f:
        return f.read()


@pytest.mark.parametrize("options", [[], ["/U"], ["/N"], ["/L"], ["/U", "/N"]])
def test_listing_of_a_tree(term, listing_tree, options):
    upper, names_only, to_log = ("/U" in options, "/N" in options, "/L" in options)
    run = term(["*.txt"] + options, listing_tree.root)
    assert run.wait_exit() == 0
    headers, matches, summary = split_report(
        read_report(run, listing_tree, to_log), 1)
    pattern = "*.TXT" if upper else "*.txt"
    assert headers == ["Searching for %s in all subdirectories" % pattern]
    expected = Expected(listing_tree.root, upper=upper, names_only=names_only)
    expected.add(*LISTED)
    check_walk_order(matches, expected)
    assert summary == expected.summary()
    assert expected.bytes > 2 ** 32  # totals are not cut to 32 bits


def test_match_line_columns(plain, listing_tree):
    # One hand-checked line guards the computed layout itself.
    run = plain(["top.txt"], listing_tree.root)
    assert run.exit_status == 0
    _, matches, _ = split_report(run.stdout, 1)
    assert matches == ["     top.txt     1234 r  a 12/05/1993    14:07  \\"]


def test_progress_line_shows_each_directory_and_is_overwritten(term, listing_tree):
    run = term(["*.txt"], listing_tree.root)
    assert run.wait_exit() == 0
    walked = ["\\", "\\a\\", "\\a\\a1\\", "\\b\\", "\\c\\"]
    rows = {}
    first_seen = {}
    for index, (row, text) in enumerate(run.screen.snapshots):
        if text in walked:
            rows.setdefault(text, set()).add(row)
            first_seen.setdefault(text, index)
    assert sorted(first_seen) == sorted(walked), run.screen.snapshots
    assert len(set().union(*rows.values())) == 1, rows  # one line, reused
    for d in walked[1:]:
        parent = d[:d.rstrip("\\").rindex("\\") + 1]
        assert first_seen[parent] < first_seen[d], (parent, d)
    assert not any(".git" in text for _, text in run.screen.snapshots)
    lines = run.lines()
    assert lines[1].startswith("VESKO"), run.text()
    assert not any(lines[3:]), run.text()
    assert not run.cursor_hidden()


@pytest.fixture
def kinds_tree(tree):
    tree.file("kfile.txt", size=10)
    tree.file("kro", size=30, mode=0o444)
    tree.file("kdir/kinner.txt", size=20)
    tree.fifo("kfifo")
    tree.symlink("klink", "kfile.txt")
    tree.file(".kdot.cfg", size=40)
    return tree.finish()


@pytest.mark.parametrize("options, listed", [
    ([], ["kfile.txt", "kro", "kdir/kinner.txt", "kfifo", "klink"]),
    (["/F"], ["kfile.txt", "kro", "kdir/kinner.txt", "kfifo", "klink", "kdir"]),
    (["/Z"], ["kfile.txt", "kro", "kdir/kinner.txt"]),
    (["/F", "/Z"], ["kfile.txt", "kro", "kdir/kinner.txt"]),
    (["/N", "/F"], ["kfile.txt", "kro", "kdir/kinner.txt", "kfifo", "klink", "kdir"]),
    (["/U", "/F"], ["kfile.txt", "kro", "kdir/kinner.txt", "kfifo", "klink", "kdir"]),
])
def test_filters_by_kind_of_entry(plain, kinds_tree, options, listed):
    run = plain(["k*"] + options, kinds_tree.root)
    assert run.exit_status == 0
    headers, matches, summary = split_report(run.stdout, 2 if "/Z" in options else 1)
    if "/Z" in options:
        assert headers[1] == "Searching for set archive bit"
    expected = Expected(kinds_tree.root, upper="/U" in options,
                        names_only="/N" in options).add(*listed)
    check_walk_order(matches, expected)
    assert summary == expected.summary()


def test_dot_names_are_hidden_files(plain, kinds_tree):
    run = plain(["*.cfg"], kinds_tree.root)
    assert run.exit_status == 0
    _, matches, _ = split_report(run.stdout, 1)
    assert matches == Expected(kinds_tree.root).add(".kdot.cfg").lines()
    assert matches[0][21:26] == "  h a"


def test_directories_list_their_dot_entries(plain, tree):
    tree.file("sub/f.txt", size=3, mtime=dos_time(2005, 5, 5, 5, 5, 6))
    tree.dir("sub", mtime=dos_time(2004, 4, 4, 4, 4, 4))
    tree.dir("sub/inner", mtime=dos_time(2003, 3, 3, 3, 3, 4))
    tree.finish()
    os.utime(tree.root, (dos_time(2002, 2, 2, 2, 2, 2),) * 2)
    run = plain(["*.*", "/F"], tree.root)
    assert run.exit_status == 0
    _, matches, summary = split_report(run.stdout, 1)
    expected = Expected(tree.root).add(
        "sub", "sub/.", "sub/..", "sub/f.txt", "sub/inner",
        "sub/inner/.", "sub/inner/..")
    check_walk_order(matches, expected)
    assert summary == "7 file(s) found occupying 3 byte(s)"


@pytest.mark.parametrize("typed, pattern, files, found", [
    ("jquery.min.js", "jquery.min.js", ["jquery.min.js", "jquery.js", "jquery.min"], ["jquery.min.js"]),
    ("*.gz", "*.gz", ["a.tar.gz", "b.gzip", "gz.c"], ["a.tar.gz"]),
    ("readme", "readme.*", ["README.md", "readme2.md", "README"], ["README.md", "README"]),
    ("LONGFILENAME.HTML", "longfilename.html", ["longfilename.html", "longfilename.htm", "longfile.htm"],
     ["longfilename.html"]),
])
def test_long_host_names(plain, tree, typed, pattern, files, found):
    for name in files:
        tree.file("w/" + name, size=len(name))
    tree.finish()
    run = plain([typed], tree.root)
    assert run.exit_status == 0
    headers, matches, summary = split_report(run.stdout, 1)
    assert headers == ["Searching for %s in all subdirectories" % pattern]
    expected = Expected(tree.root).add(*["w/" + name for name in found])
    check_walk_order(matches, expected)
    assert summary == expected.summary()


def test_names_differing_only_in_case_are_both_listed(plain, tree):
    tree.files({"Case.txt": 1, "CASE.TXT": 22, "d/case.txt": 333})
    run = plain(["case.txt"], tree.root)
    assert run.exit_status == 0
    _, matches, summary = split_report(run.stdout, 1)
    expected = Expected(tree.root).add("d/case.txt", "Case.txt", "CASE.TXT")
    check_walk_order(matches, expected)
    assert summary == "3 file(s) found occupying 356 byte(s)"


def test_symbolic_link_loops_are_listed_not_walked(plain, tree):
    tree.file("loop/f.txt", size=4)
    tree.symlink("loop/up", "..")
    tree.symlink("loop/self", "self")
    tree.symlink("intoloop", "loop")
    tree.symlink("dangling", "nowhere/at/all")
    tree.finish()
    run = plain(["*"], tree.root, timeout=20)
    assert run.exit_status == 0
    _, matches, summary = split_report(run.stdout, 1)
    expected = Expected(tree.root).add(
        "loop/f.txt", "loop/up", "loop/self", "intoloop", "dangling")
    check_walk_order(matches, expected)
    assert summary == expected.summary()
    for line in matches:
        if not line.strip().startswith("f.txt"):
            assert line[21:26] == "   s ", line  # a link: system, no archive


def test_unreadable_directory_is_passed_over(plain, tree):
    for rel in ["f.txt", "a/f.txt", "locked/f.txt", "peek/f.txt", "z/f.txt"]:
        tree.file(rel, size=len(rel))
    tree.dir("locked", mode=0o000)
    tree.dir("peek", mode=0o444)  # names readable, entries not reachable
    tree.finish()
    run = plain(["f.txt"], tree.root, uid=NOBODY)
    assert run.exit_status == 0, run.stderr[-2000:]
    _, matches, summary = split_report(run.stdout, 1)
    others = [line for line in matches if not line.endswith("\\peek\\")]
    expected = Expected(tree.root).add("a/f.txt", "z/f.txt", "f.txt")
    check_walk_order(others, expected)
    # peek's entry, where it is listed at all, counts with the size shown.
    shown_bytes = sum(int(line[12:21]) for line in matches)
    assert summary == "%d file(s) found occupying %d byte(s)" % (len(matches), shown_bytes), summary
    assert shown_bytes >= expected.bytes


def test_a_second_log_run_leaves_nothing_of_the_first(plain, listing_tree):
    first = plain(["*.txt", "/L"], listing_tree.root)
    assert first.exit_status == 0
    with open(listing_tree.path("VESKO.LOG"), "rb") as f:
        longer = f.read()
    second = plain(["top.txt", "/L", "/N"], listing_tree.root)
    assert second.exit_status == 0
    with open(listing_tree.path("VESKO.LOG"), "rb") as f:
        log = f.read()
    assert log == (b"Searching for top.txt in all subdirectories\r\n\r\n\\top.txt\r\n\r\n"
                   b"1 file(s) found occupying 1,234 byte(s)\r\n")
    assert len(log) < len(longer)


def test_very_deep_tree(plain, tree):
    depth = 2000
    make_deep_chain(tree.root, "d", depth, {1000: "mid.txt", depth: "bottom.txt"})
    run = plain(["*.txt"], tree.root, timeout=50)
    assert run.exit_status == 0, run.stderr[-2000:]
    lines = report_lines(run.stdout)
    assert lines[:2] == ["Searching for *.txt in all subdirectories", ""]
    mid_dir = "/".join(["d"] * 1000)
    mid = match_line("mid.txt", os.lstat(tree.path(mid_dir + "/mid.txt")),
                     shown_dir_of(mid_dir))
    bottom_dir = "/".join(["d"] * depth)
    bottom_path = tree.path(bottom_dir + "/bottom.txt")
    if len(bottom_path) < 4096:
        bottom = match_line("bottom.txt", os.lstat(bottom_path), shown_dir_of(bottom_dir))
        assert lines[2:] == [bottom, mid, "", "2 file(s) found occupying 3,000 byte(s)"]
    else:
        assert mid in lines[2:-2]
        assert lines[-1].endswith(" byte(s)")
