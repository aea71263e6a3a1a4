"""Deletion never loses what it must keep: the run's own VESKO.LOG is listed
but kept whole, and a read-only file whose deletion fails stays read-only."""

import os
import subprocess

import pytest

from harness import NOBODY, TerminalRun, as_user, copy_binary_for, make_env, report_lines, run_redirected

KEPT = "VESKO.LOG kept: it holds this report"
DELETED = "----> File Deleted"


def name_of(line):
    return line[:12].strip()


def test_the_log_file_is_kept_whole_and_the_other_logs_go(term, tree):
    tree.file("VESKO.LOG", data=b"the report of an earlier run\r\n" * 50)
    tree.file("a.log", size=3)
    tree.file("sub/b.log", size=40)
    tree.file("sub/VESKO.LOG", size=500)  # not this run's log: it goes
    tree.file("keep.txt", size=7)
    tree.symlink("link.log", "VESKO.LOG")  # the link goes, not what it names
    tree.finish()
    run = term(["*.log", "/dy", "/l"], tree.root)
    assert run.wait_exit() == 0
    assert KEPT in run.lines(), run.text()
    assert run.stdout() == b""
    with open(tree.path("VESKO.LOG"), "rb") as f:
        lines = report_lines(f.read())
    assert lines[:2] == ["Searching for *.log in all subdirectories", ""]
    # 3 + 40 + 500, and the link's own 9 bytes (the text "VESKO.LOG").
    assert lines[-2:] == ["", "4 file(s) deleted for 552 total byte(s)"]
    body = lines[2:-2]
    listed = [line for line in body if line != DELETED + " "]
    assert sorted(name_of(line) for line in listed) == [
        "VESKO.LOG", "VESKO.LOG", "a.log", "b.log", "link.log"]
    for i, line in enumerate(body):
        if line == DELETED + " ":
            continue
        kept = name_of(line) == "VESKO.LOG" and line.endswith("  \\")
        follows = body[i + 1] if i + 1 < len(body) else None
        assert (follows == DELETED + " ") != kept, body
    assert sorted(os.listdir(tree.root)) == ["VESKO.LOG", "keep.txt", "sub"]
    assert os.listdir(tree.path("sub")) == []


def test_a_file_standard_output_was_sent_to_is_kept_whole(vesko_bin, tree):
    tree.file("a.txt", size=3)
    tree.file("sub/b.txt", size=4)
    tree.finish()
    # As `vesko '*.txt' /dy > found.txt` run at the top of the tree.
    with open(tree.path("found.txt"), "wb") as out:
        proc = run_redirected(vesko_bin, ["*.txt", "/dy"], tree.root, out)
    assert proc.returncode == 0, proc.stderr
    assert "found.txt kept: it holds this report" in proc.stderr.decode(), proc.stderr
    with open(tree.path("found.txt"), "rb") as f:
        lines = report_lines(f.read())
    assert lines[0] == "Searching for *.txt in all subdirectories"
    names = [line[:12].strip() for line in lines[2:-2]]
    assert names[0] == "b.txt" and sorted(names[1:]) == ["a.txt", "found.txt"], lines
    assert lines[-1] == "2 file(s) deleted for 7 total byte(s)"
    assert sorted(os.listdir(tree.root)) == ["found.txt", "sub"]
    assert os.listdir(tree.path("sub")) == []


def test_with_the_messages_in_the_same_file_the_kept_line_follows_its_match_line(vesko_bin, tree):
    # As `vesko '*.log' /dy > m.log 2>&1`: the report is written in blocks,
    # the messages as they come; the file's own line must come first.
    tree.file("a.log", size=3)
    tree.file("sub/b.log", size=4)
    tree.finish()
    with open(tree.path("m.log"), "wb") as out:
        proc = run_redirected(vesko_bin, ["*.log", "/dy"], tree.root, out, subprocess.STDOUT)
    assert proc.returncode == 0
    with open(tree.path("m.log"), "rb") as f:
        lines = f.read().decode().replace("\r\n", "\n").split("\n")
    kept = lines.index("m.log kept: it holds this report")
    assert name_of(lines[kept - 1]) == "m.log", lines
    assert lines[-3:] == ["", "2 file(s) deleted for 7 total byte(s)", ""], lines
    assert sorted(os.listdir(tree.root)) == ["m.log", "sub"]


@pytest.mark.skipif(os.geteuid() != 0, reason="needs another user for whom the directory is locked")
def test_a_failed_deletion_leaves_the_file_read_only(vesko_bin, tree):
    tree.file("locked/ro.tmp", size=5, mode=0o444)
    tree.file("locked/rw.tmp", size=6)
    tree.finish()
    # The user owns the files, so may change their modes, but may not
    # remove them: the directory is root's and not writable to others.
    for name in ("ro.tmp", "rw.tmp"):
        os.chown(tree.path("locked/" + name), NOBODY, NOBODY)
    try:
        os.setxattr(tree.path("locked/ro.tmp"), "user.DOSATTRIB", b"0x21")
        stored = True
    except OSError:
        stored = False
    binary = copy_binary_for(vesko_bin, NOBODY)
    try:
        for target, asks in (("ro.tmp", True), ("rw.tmp", False)):
            before = os.stat(tree.path("locked/" + target)).st_mode
            run = TerminalRun(as_user([binary, target, "/DY"], NOBODY), make_env(tree.root), tree.root)
            try:
                if asks:
                    run.wait_for_text("File...O.K? (Y/N/Esc)")
                    run.send(b"y")
                assert run.wait_exit() == 5
                lines = report_lines(run.stdout())
                assert lines[-1].startswith("Runtime error 005 at deleting "), lines
            finally:
                run.close()
            assert sorted(os.listdir(tree.path("locked"))) == ["ro.tmp", "rw.tmp"]
            assert os.stat(tree.path("locked/" + target)).st_mode == before, target
        assert os.stat(tree.path("locked/ro.tmp")).st_mode & 0o7777 == 0o444
        if stored:
            assert os.getxattr(tree.path("locked/ro.tmp"), "user.DOSATTRIB") == b"0x21"
    finally:
        subprocess.run(["rm", "-rf", os.path.dirname(binary)])
