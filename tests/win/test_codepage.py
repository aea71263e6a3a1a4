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
    assert b"\\??.txt\r\n" in report, report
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

