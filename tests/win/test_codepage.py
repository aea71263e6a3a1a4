"""The report redirected from a console is written in the console's code
page, as cmd's own commands write theirs, so that type reads it back; the
console itself keeps every name. Run in a pseudo-terminal, where Wine gives
cmd a console (code page 437 in the prefix's locale)."""

import pytest

from harness import TerminalRun

NOTE = "1 name in the report with ? for what code page 437 cannot hold"


@pytest.fixture
def names(tree):
    tree.file("café.txt", size=3)
    tree.file("日本.txt", size=4)
    return tree.finish()


def run_batch(wine, tree, text):
    script = wine.batch("cp.cmd", "@echo off\nT:\ncd \\\n" + text)
    run = TerminalRun(["wine", "cmd", "/c", script], wine.env, tree.root, rows=40, timeout=60,
                      stdout_to_terminal=True)
    try:
        assert run.wait_exit() == 0, run.text()
        return run.text(), bytes(run.raw).decode("utf-8", "replace")
    finally:
        run.close()


def read(tree, name):
    with open(tree.path(name), "rb") as f:
        return f.read()


def test_a_redirected_report_is_in_the_consoles_code_page(wine, tree, names):
    screen, raw = run_batch(wine, tree, "chcp\nS:\\vesko.exe *.txt /n > u.txt\ntype u.txt\n")
    assert "Active code page: 437" in raw
    report = read(tree, "u.txt")
    # é is 82h in code page 437; the Japanese name has no place there.
    assert b"\\caf\x82.txt\r\n" in report, report
    # Each of its two wide characters as two columns of "?".
    assert b"\\????.txt\r\n" in report, report
    assert all(b < 0x80 for b in report.replace(b"\x82", b"")), report
    # type turns the code page back into what the console shows.
    assert "\\café.txt" in screen.splitlines(), screen
    # Said once, on the console, after the summary; the report holds no such line.
    assert raw.count(NOTE) == 1, raw
    assert NOTE.encode() not in report


def test_code_page_65001_keeps_the_report_utf8(wine, tree, names):
    _, raw = run_batch(wine, tree, "chcp 65001 > nul\nS:\\vesko.exe *.txt /n > u8.txt\n")
    report = read(tree, "u8.txt")
    assert "\\café.txt\r\n".encode() in report and "\\日本.txt\r\n".encode() in report, report
    assert "cannot hold" not in raw



def test_null_counts_each_name_that_showed_a_question_mark(wine, tree):
    for name in ("日本.txt", "中文.txt", "한국.txt", "café.txt", "plain.txt"):
        tree.file(name, size=1)
    tree.finish()
    _, raw = run_batch(wine, tree, "S:\\vesko.exe --null *.txt > n.out\n")
    names = read(tree, "n.out").split(b"\0")
    assert names[-1] == b"" and sorted(names[:-1]) == sorted(
        [b"\\????.txt"] * 3 + [b"\\caf\x82.txt", b"\\plain.txt"]), names
    assert raw.count("3 names in the report with ? for what code page 437 cannot hold") == 1, raw


@pytest.mark.parametrize("code_page", [437, 850, 1252])
def test_wide_names_keep_the_columns_of_the_match_line(wine, tree, code_page):
    tree.file("日本.txt", size=4)
    tree.file("ab.txt", size=5)
    tree.file("e\u0301x.txt", size=6)  # a combining mark: its base goes with it
    tree.finish()
    _, raw = run_batch(wine, tree, "chcp %d > nul\nS:\\vesko.exe *.txt > f.out\n" % code_page)
    assert "2 names in the report with ? for what code page %d cannot hold" % code_page in raw, raw
    lines = read(tree, "f.out").split(b"\r\n")[2:5]
    assert sorted(line[:12] for line in lines) == sorted([b"      ?x.txt", b"    ????.txt", b"      ab.txt"]), lines
    # Every field behind the name in its place: the date's slashes, the path.
    assert all(line[29:30] == b"/" and line[32:33] == b"/" and line.endswith(b"  \\") for line in lines), lines


def test_a_character_across_a_block_edge_of_the_report_stays_whole(wine, tree):
    # Lines of 53 bytes behind a heading of 45: the report's first block of
    # 64 KiB ends inside an "é" (checked on the UTF-8 report below).
    for i in range(1300):
        tree.file("é" * 21 + "%04d.txt" % i)
    tree.finish()
    run_batch(wine, tree, "chcp 65001 > nul\nS:\\vesko.exe *.txt /n > u8.out\n"
                          "chcp 437 > nul\nS:\\vesko.exe *.txt /n > u.out\n")
    utf8 = read(tree, "u8.out")
    assert len(utf8) > 65536 and utf8[65536] & 0xC0 == 0x80, utf8[65530:65540]
    assert read(tree, "u.out") == utf8.decode().encode("cp437")

