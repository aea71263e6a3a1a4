"""/D and /DY on real files: every match is reported, the questions on the
terminal decide what goes, read-only files are asked for again, Esc stops,
and what is deleted is exactly the entry that was listed."""

import os
import stat
import subprocess

import pytest

from harness import (NOBODY, NORMAL, WHITE, YELLOW, Expected, check_walk_order,
                     dos_time, report_lines, split_report)

ASK = b"(Y/N/Esc)? "
ASK_READ_ONLY = b"File...O.K? (Y/N/Esc) "
DELETED = "----> File Deleted"
ABORTED = "--- Search Aborted ---"


def snapshot(tree):
    """Every entry but the directories: relative path -> (mode, size,
    mtime, contents or link target)."""
    found = {}
    for top, dirs, files in os.walk(tree.root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(top, d))]:
            path = os.path.join(top, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                data = os.readlink(path)
            else:
                with open(path, "rb") as f:
                    data = f.read()
            found[os.path.relpath(path, tree.root)] = (
                st.st_mode, st.st_size, st.st_mtime_ns, data)
    return found


def assert_only_gone(tree, before, gone):
    """Exactly the entries `gone` are missing; the others are untouched."""
    after = snapshot(tree)
    assert sorted(after) == sorted(set(before) - set(gone))
    for rel, state in after.items():
        assert state == before[rel], rel


def console_line_above(run):
    """With the log file: the match as the console shows it above its
    question."""
    return run.lines()[run.screen.cursor.y - 1]


def questions(run):
    return run.raw.count(ASK) + run.raw.count(ASK_READ_ONLY)


def answer(run, keys, subject=None):
    """Answers the questions in turn until the run ends: keys["ask"] are
    the answers to "DELETE (Y/N/Esc)? ", keys["read-only"] those to the
    read-only question, each used in order. Returns, per question asked,
    which it was and, with `subject`, what subject(run) said of it.
    The report is redirected and buffered: which match a question is about
    comes from the report's order once the run has ended."""
    left = {kind: iter(answers) for kind, answers in keys.items()}
    asked = []
    while run.wait_until(lambda: questions(run) > len(asked), "a question"):
        read_only = run.raw.rfind(ASK_READ_ONLY) > run.raw.rfind(ASK)
        kind = "read-only" if read_only else "ask"
        asked.append((kind, subject(run) if subject else None))
        run.send(next(left[kind]))
    return asked


def name_of(line):
    return line[:12].strip()


def rel_of(line):
    """The fixture path of a full match line."""
    folder = line.split(":", 1)[1][4:].strip("\\").replace("\\", "/")
    return os.path.join(folder, name_of(line))


@pytest.fixture
def tmp_tree(tree):
    for i, name in enumerate("abcdef"):
        where = "" if i % 2 else "sub/"
        tree.file("%s%s.tmp" % (where, name), size=10 ** i)
    tree.file("sub/keep.dat", size=3)
    return tree.finish()


TMP_FILES = ["sub/a.tmp", "b.tmp", "sub/c.tmp", "d.tmp", "sub/e.tmp", "f.tmp"]


def test_answers_decide_what_is_deleted(term, tmp_tree):
    # Only y and Y confirm; N, n, a blank and Enter all keep the file.
    keys = [b"y", b"N", b"Y", b"n", b" ", b"\r"]
    expected = Expected(tmp_tree.root).add(*TMP_FILES)
    before = snapshot(tmp_tree)
    run = term(["*.tmp", "/D"], tmp_tree.root)
    asked = answer(run, {"ask": keys})
    assert run.wait_exit() == 0
    _, matches, summary = split_report(run.stdout(), 1)
    check_walk_order(matches, expected)  # kept or not, every match is listed
    assert len(asked) == len(matches)
    gone = [rel_of(line) for line, key in zip(matches, keys) if key in b"yY"]
    total = sum(before[rel][1] for rel in gone)
    assert summary == "2 file(s) deleted for %s total byte(s)" % format(total, ",")
    assert_only_gone(tmp_tree, before, gone)
    assert run.raw.count(DELETED.encode()) == 2
    assert DELETED not in run.stdout().decode("latin-1")
    row = run.lines().index("DELETE (Y/N/Esc)?")
    assert run.colour_at(row, "DELETE") == {WHITE}
    assert run.colour_at(row, "(Y/N/Esc)?") == {NORMAL}
    assert not run.cursor_hidden()


def test_esc_stops_and_leaves_the_rest(term, tmp_tree):
    before = snapshot(tmp_tree)
    run = term(["*.tmp", "/D"], tmp_tree.root)
    asked = answer(run, {"ask": [b"y", b"\x1b"]})
    assert run.wait_exit() == 0
    assert len(asked) == 2
    lines = report_lines(run.stdout())
    assert len(lines) == 4, lines  # the two matches asked about, no summary
    assert ABORTED in run.lines(), run.text()
    assert_only_gone(tmp_tree, before, [rel_of(lines[2])])
    assert not run.cursor_hidden()


@pytest.fixture
def read_only_tree(tree):
    tree.file("plain.tmp", size=1)
    tree.file("ro.tmp", size=20, mode=0o444)
    tree.file("sub/other.tmp", size=300)
    return tree.finish()


@pytest.mark.parametrize("option, key, gone", [
    ("/DY", b"n", ["plain.tmp", "sub/other.tmp"]),
    ("/DY", b"\r", ["plain.tmp", "sub/other.tmp"]),
    ("/DY", b"y", ["plain.tmp", "ro.tmp", "sub/other.tmp"]),
    ("/D", b"N", ["plain.tmp", "sub/other.tmp"]),
    ("/D", b"Y", ["plain.tmp", "ro.tmp", "sub/other.tmp"]),
])
def test_read_only_file_is_asked_for_again(term, read_only_tree, option, key, gone):
    before = snapshot(read_only_tree)
    run = term(["*.tmp", option], read_only_tree.root)
    asked = answer(run, {"ask": [b"y"] * 3, "read-only": [key]})
    assert run.wait_exit() == 0
    kinds = [kind for kind, _ in asked]
    assert kinds.count("read-only") == 1
    assert kinds.count("ask") == (3 if option == "/D" else 0)
    _, matches, summary = split_report(run.stdout(), 1)
    assert len(matches) == 3
    total = sum(before[rel][1] for rel in gone)
    assert summary == "%d file(s) deleted for %d total byte(s)" % (len(gone), total)
    assert_only_gone(read_only_tree, before, gone)  # a kept one keeps its mode too
    lines = run.lines()
    row = next(i for i, line in enumerate(lines) if "READ ONLY" in line)
    assert run.colour_at(row, "READ ONLY") == {YELLOW}
    assert run.colour_at(row, "File...O.K? (Y/N/Esc)") == {NORMAL}
    if option == "/D":
        assert lines[row - 1] == "DELETE (Y/N/Esc)?", run.text()
    if "ro.tmp" in gone:
        assert lines[row] == "READ ONLY File...O.K? (Y/N/Esc) " + DELETED, run.text()


def test_deleting_with_the_log_file(term, tree):
    tree.file("docs/report.txt", size=1234, mtime=dos_time(1993, 12, 5, 14, 7, 20))
    tree.file("keep.txt", size=7, mtime=dos_time(2001, 1, 30, 9, 5, 0))
    tree.finish()
    expected = Expected(tree.root).add("docs/report.txt", "keep.txt")
    run = term(["*.txt", "/D", "/L"], tree.root)
    asked = answer(run, {"ask": [b"y", b"n"]}, subject=console_line_above)
    assert run.wait_exit() == 0
    # Day before month, the day in three columns, no attributes.
    assert [line for _, line in asked] == [
        "  report.txt     1234    5/12/1993 14:07   \\docs\\",
        "    keep.txt        7   30/01/2001  9:05   \\"]
    assert run.stdout() == b""
    with open(tree.path("VESKO.LOG"), "rb") as f:
        lines = report_lines(f.read())
    assert lines == ["Searching for *.txt in all subdirectories", "",
                     expected.lines()[0], DELETED + " ", expected.lines()[1], "",
                     "1 file(s) deleted for 1,234 total byte(s)"]
    assert not os.path.exists(tree.path("docs/report.txt"))
    assert os.path.exists(tree.path("keep.txt"))


def test_refused_deletion_ends_the_run(plain, tree):
    for rel in ["keep1.tmp", "keep2.tmp", "locked/victim.tmp", "locked/other.tmp"]:
        tree.file(rel, size=len(rel))
    tree.finish()
    subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), tree.root], check=True)
    os.chmod(tree.path("locked"), 0o555)
    before = snapshot(tree)
    run = plain(["*.tmp", "/DY"], tree.root, uid=NOBODY)
    assert run.exit_status == 5, run.stderr[-2000:]
    lines = report_lines(run.stdout)
    # The locked directory is walked first; its first file is refused.
    assert len(lines) == 4, lines
    assert name_of(lines[2]) in ("victim.tmp", "other.tmp")
    assert lines[3].startswith("Runtime error 005 at deleting "), lines[3]
    assert name_of(lines[2]) in lines[3]
    assert_only_gone(tree, before, [])


@pytest.mark.parametrize("keys", [[b"y", b"n"], [b"n", b"y"]])
def test_names_differing_in_case_are_deleted_one_by_one(term, tree, keys):
    tree.file("Data.txt", size=5)
    tree.file("data.TXT", size=9)
    tree.finish()
    before = snapshot(tree)
    run = term(["data.txt", "/D"], tree.root)
    assert len(answer(run, {"ask": keys})) == 2
    assert run.wait_exit() == 0
    _, matches, summary = split_report(run.stdout(), 1)
    size = matches[keys.index(b"y")][13:21].strip()
    confirmed = next(name for name, st in before.items() if str(st[1]) == size)
    assert summary == "1 file(s) deleted for %s total byte(s)" % size
    assert_only_gone(tree, before, [confirmed])


def test_symbolic_link_is_deleted_not_its_target(plain, tree):
    tree.file("target/real.dat", data=b"precious", mode=0o444)
    tree.symlink("link.tmp", "target/real.dat")
    tree.symlink("dirlink.tmp", "target")
    tree.symlink("dangling.tmp", "nowhere")
    tree.finish()
    before = snapshot(tree)
    expected = Expected(tree.root).add("link.tmp", "dirlink.tmp", "dangling.tmp")
    # A link is never read-only, so /DY asks nothing, even without a terminal.
    run = plain(["*.tmp", "/DY"], tree.root)
    assert run.exit_status == 0, run.stderr[-2000:]
    _, matches, summary = split_report(run.stdout, 1)
    check_walk_order(matches, expected)
    assert summary == "3 file(s) deleted for %d total byte(s)" % expected.bytes
    assert_only_gone(tree, before, ["link.tmp", "dirlink.tmp", "dangling.tmp"])
    assert os.path.isdir(tree.path("target"))
