"""The report of a search as the user gets it: header lines, matches and the
summary on standard output or in VESKO.LOG, and how the options from the
command line and the VESKO variable shape it."""

import os

import pytest

from harness import NORMAL, WHITE, Expected, report_lines

NAMES = ["*.EXE", "C:\\DOS\\*.COM", "README"]


@pytest.fixture
def dos_tree(tree):
    tree.file("tool.exe", size=1234)
    tree.file("bin/setup.exe", size=70000)
    tree.file("DOS/cmd.com", size=5)
    tree.file("DOS/sub/x.com", size=10)
    tree.file("other.com", size=7)  # outside C:\DOS\: not a match
    tree.file("docs/README", size=9)
    tree.file("README.txt", size=100)
    return tree.finish()


def expected_report(tree, headers, upper=False):
    """Each slot's matches: within a slot every directory holds one match
    and only one subtree has any, so the order is fixed."""
    slots = [
        Expected(tree.root, upper=upper).add("bin/setup.exe", "tool.exe"),
        Expected(tree.path("DOS"), base="c:\\DOS\\", upper=upper).add(
            "sub/x.com", "cmd.com"),
        Expected(tree.root, upper=upper).add("docs/README", "README.txt"),
    ]
    lines = headers + [""]
    for slot in slots:
        lines += slot.lines()
    count = sum(s.count for s in slots)
    total = sum(s.bytes for s in slots)
    assert (count, total) == (6, 71358)
    lines += ["", "6 file(s) found occupying 71,358 byte(s)"]
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


@pytest.mark.parametrize("names, options, headers, upper", [
    (NAMES, [], [
        "Searching for *.exe in all subdirectories",
        "Searching for *.com in C:\\DOS\\",
        "Searching for readme.* in all subdirectories",
    ], False),
    # Only the patterns change case; the directory stays as typed.
    (["*.exe", "c:\\dos\\*.com", "readme"], ["/U"], [
        "Searching for *.EXE in all subdirectories",
        "Searching for *.COM in c:\\dos\\",
        "Searching for README.* in all subdirectories",
    ], True),
])
def test_report_on_stdout(term, dos_tree, names, options, headers, upper):
    run = term(names + options, dos_tree.root)
    assert run.wait_exit() == 0
    assert run.stdout() == expected_report(dos_tree, headers, upper)
    assert not os.path.exists(dos_tree.path("VESKO.LOG"))
    assert not run.cursor_hidden()


def test_report_to_log_file(term, dos_tree):
    with open(dos_tree.path("VESKO.LOG"), "wb") as f:
        f.write(b"an older log, longer than the new report " * 100)
    run = term(NAMES + ["/L"], dos_tree.root)
    assert run.wait_exit() == 0
    assert run.stdout() == b""
    with open(dos_tree.path("VESKO.LOG"), "rb") as f:
        log = f.read()
    assert log == expected_report(dos_tree, [
        "Searching for *.exe in all subdirectories",
        "Searching for *.com in C:\\DOS\\",
        "Searching for readme.* in all subdirectories",
    ])
    lines = run.lines()
    assert lines[3:5] == ["", "Sending output to VESKO.LOG"], run.text()
    assert not any(lines[5:]), run.text()
    assert run.colour_at(4, "Sending output to") == {NORMAL}
    assert run.colour_at(4, "VESKO.LOG") == {WHITE}
    assert not run.cursor_hidden()


def test_log_goes_to_the_current_directory(plain, dos_tree):
    work = dos_tree.path("docs")
    run = plain(["*.exe", "/L"], dos_tree.root, cwd=work)
    assert run.exit_status == 0
    assert run.stdout == b""
    assert not os.path.exists(dos_tree.path("VESKO.LOG"))
    with open(os.path.join(work, "VESKO.LOG"), "rb") as f:
        lines = report_lines(f.read())
    assert lines[0] == "Searching for *.exe in all subdirectories"
    assert lines[-1] == "2 file(s) found occupying 71,234 byte(s)"


def test_options_without_file_names(plain, tree):
    run = plain(["/U"], tree.root)
    assert run.exit_status == 0
    assert run.stdout == b"\r\n0 file(s) found occupying 0 byte(s)\r\n"


# Each option is on when it is given an odd number of times, counting the
# command line and the variable together, "/" and "-" forms apart.
@pytest.mark.parametrize("vesko, args, upper, to_log", [
    (None, ["*.TXT"], False, False),
    ("/U", ["*.txt"], True, False),
    ("/u", ["*.txt", "/U"], False, False),
    ("-U", ["*.txt", "/U"], True, False),
    ("/U", ["*.txt", "/I"], False, False),
    ("/U", ["*.txt", "/I", "/I"], True, False),
    ("/I /U", ["*.txt"], True, False),
    ("/l", ["*.txt"], False, True),
    ("/L", ["*.txt", "/L"], False, False),
    ("/L  /U", ["*.txt", "-L"], True, True),
])
def test_default_options_from_variable(plain, tree, vesko, args, upper, to_log):
    tree.file("a.TXT", size=3)
    tree.finish()
    run = plain(args, tree.root, VESKO=vesko)
    assert run.exit_status == 0
    log = tree.path("VESKO.LOG")
    if to_log:
        assert run.stdout == b""
        with open(log, "rb") as f:
            report = f.read()
    else:
        assert not os.path.exists(log)
        report = run.stdout
    expected = Expected(tree.root, upper=upper).add("a.TXT")
    pattern = "*.TXT" if upper else "*.txt"
    assert report_lines(report) == [
        "Searching for %s in all subdirectories" % pattern, ""] + expected.lines() + [
        "", "1 file(s) found occupying 3 byte(s)"]
    shown = vesko.upper() if vesko else None
    banner = "Env. Variable = " + shown if shown else "Env. Variable Not Set"
    assert banner in run.stderr.decode("latin-1")
