"""Nothing lost around a run: its own report, log and standard output are
kept under every option, a refused run leaves the previous log as it was,
the log is never made through a link, a drive map that could reach past
what the user named is refused, a deletion takes only the very file that
was listed, a directory is walked once, and no name can act on the screen.
Every deleting run works on a drive mapped to its own fixture tree, and the
tree is read back afterwards."""

import os
import re
import stat
import subprocess

import pytest

import touched_cases as cases
from harness import NOBODY, TerminalRun, as_user, copy_binary_for, files_in, make_env, report_lines
from touched_cases import DELETED


def shell_run(vesko_bin, command, root, **env):
    """`command` in a shell at the tree's root, in a pseudo-terminal; "vesko"
    in it is the binary under test."""
    return TerminalRun(["/bin/sh", "-c", command.replace("vesko ", "'%s' " % vesko_bin, 1)],
                       make_env(root, **env), root)


def read(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.mark.parametrize("redirect,told", [
    (">> notes.log", "notes.log kept: it holds this run's messages"),
    ("2>> notes.log", "notes.log kept: it holds this run's messages"),
])
def test_under_the_log_the_files_standard_output_and_error_go_to_are_kept(vesko_bin, tree, redirect, told):
    tree.file("notes.log", data=b"my notes\n")
    tree.file("old.log", size=3)
    tree.file("sub/b.log", size=4)
    tree.finish()
    run = shell_run(vesko_bin, "exec vesko '*.log' /DY /L " + redirect, tree.root)
    try:
        assert run.wait_exit() == 0, run.text()
        assert told in run.text(), run.text()
        assert files_in(tree.root) == {"notes.log", "VESKO.LOG"}
        assert read(tree.path("notes.log")) == b"my notes\n"
        assert report_lines(read(tree.path("VESKO.LOG")))[-1] == "2 file(s) deleted for 7 total byte(s)"
    finally:
        run.close()


def test_a_refused_command_line_leaves_the_previous_log_as_it_was(term, tree):
    tree.file("VESKO.LOG", data=b"the last run's report\r\n")
    tree.file("a.txt", size=1)
    tree.finish()
    run = term(["/L", "a" * 300 + ".txt"], tree.root)
    assert run.wait_exit() == 1
    assert "File name longer than any name can be" in run.text(), run.text()
    assert "Sending output to" not in run.text()
    assert read(tree.path("VESKO.LOG")) == b"the last run's report\r\n"


def test_the_log_is_not_made_through_a_link(term, tree):
    """A link named VESKO.LOG planted in the current directory (as in a
    shared folder) would have /L empty its target."""
    tree.file("elsewhere/precious.txt", data=b"keep me\n")
    tree.file("work/a.txt", size=1)
    tree.symlink("work/VESKO.LOG", tree.path("elsewhere/precious.txt"))
    tree.finish()
    run = term(["/L", "/DY", "*.txt"], tree.root, cwd=tree.path("work"))
    assert run.wait_exit() == 5
    text = run.text()
    assert "VESKO.LOG: a symbolic link, not followed" in "".join(run.lines()), text
    assert "Runtime error 005" in text, text
    assert read(tree.path("elsewhere/precious.txt")) == b"keep me\n"
    assert os.path.islink(tree.path("work/VESKO.LOG"))
    assert files_in(tree.root) == {"elsewhere/precious.txt", "work/a.txt", "work/VESKO.LOG"}


def test_the_log_is_never_a_fifo(term, tree):
    """A FIFO named VESKO.LOG, planted the same way, would hold /L forever
    waiting for a reader."""
    tree.file("work/a.txt", size=1)
    tree.finish()
    os.mkfifo(tree.path("work/VESKO.LOG"))
    run = term(["/L", "/DY", "*.txt"], tree.root, cwd=tree.path("work"))
    assert run.wait_exit() == 5
    assert "VESKO.LOG: not a plain file" in "".join(run.lines()), run.text()
    assert stat.S_ISFIFO(os.lstat(tree.path("work/VESKO.LOG")).st_mode)
    assert files_in(tree.root) == {"work/a.txt", "work/VESKO.LOG"}


@pytest.mark.parametrize("value", ["", ";"])
def test_an_empty_drive_map_is_refused_before_anything_is_deleted(term, tree, value):
    tree.file("a.txt", size=1)
    tree.finish()
    run = term(["*.txt", "/DY"], tree.root, VESKO_DRIVES=value)
    assert run.wait_exit() == 1
    assert "VESKO_DRIVES maps no drive." in run.text(), run.text()
    assert run.stdout() == b""
    assert files_in(tree.root) == {"a.txt"}


@pytest.mark.skipif(os.geteuid() != 0, reason="needs another user for whom the root is locked")
@pytest.mark.parametrize("mode", [0o311, 0o644], ids=["unreadable", "not-enterable"])
def test_a_root_that_cannot_be_searched_stops_the_run_before_any_search(vesko_bin, tree, mode):
    tree.file("drive-d/a.txt", size=1)
    tree.file("drive-c/b.txt", size=2)
    tree.dir("drive-d", mode=mode)
    tree.finish()
    binary = copy_binary_for(vesko_bin, NOBODY)
    root = tree.path("drive-c")
    env = make_env(root, VESKO_DRIVES="C=%s;D=%s" % (root, tree.path("drive-d")))
    run = TerminalRun(as_user([binary, "/A", "*.txt", "/DY"], NOBODY), env, "/")
    try:
        assert run.wait_exit() == 1
        assert ('VESKO_DRIVES: "D=%s": Permission denied.' % tree.path("drive-d")) in run.text(), run.text()
        assert run.stdout() == b""
        assert files_in(tree.root) == {"drive-d/a.txt", "drive-c/b.txt"}
    finally:
        run.close()
        os.unlink(binary)
        os.rmdir(os.path.dirname(binary))


def recreate_times_restored(path):
    st = os.stat(path)
    os.unlink(path)
    with open(path, "wb") as f:
        f.write(b"Y" * st.st_size)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


@pytest.mark.parametrize("change", [cases.rewrite_same_size_times_restored, recreate_times_restored],
                         ids=["rewritten", "recreated"])
def test_a_file_changed_during_the_question_with_its_times_put_back_is_kept(term, tree, change):
    tree.file("c.txt", data=b"shown\n")
    tree.finish()
    run = cases.deletion_with_a_change(term, tree, ["c.txt", "/d"], lambda: change(tree.path("c.txt")),
                                       "c.txt kept: it changed since it was listed")
    assert report_lines(run.stdout())[-1] == "0 file(s) deleted for 0 total byte(s)"
    assert files_in(tree.root) == {"c.txt"}
    assert read(tree.path("c.txt")) != b"shown\n"


def test_a_file_removed_during_the_question_is_told_as_gone(term, tree):
    tree.file("c.txt", data=b"shown\n")
    tree.file("d.txt", data=b"other!\n", mode=0o444)
    tree.finish()
    run = term(["c.txt", "d.txt", "/d"], tree.root)
    run.wait_for_text("DELETE (Y/N/Esc)?")
    os.unlink(tree.path("c.txt"))
    run.send(b"y")
    run.wait_for_text("c.txt is gone: nothing deleted")
    assert "kept" not in run.text()
    run.wait_until(lambda: run.lines().count("DELETE (Y/N/Esc)?") == 2, "the second question")
    run.send(b"y")
    run.wait_for_text("READ ONLY File...O.K? (Y/N/Esc)")
    run.send(b"y")
    assert run.wait_exit() == 0
    assert report_lines(run.stdout())[-1] == "1 file(s) deleted for 7 total byte(s)"
    assert files_in(tree.root) == set()


bind_loop = cases.bind_loop_fixture("sub/loop")


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to bind-mount a loop")
@pytest.mark.parametrize("readahead", [None, "0"], ids=["readahead", "no-readahead"])
def test_a_bind_mount_loop_is_walked_once(term, bind_loop, readahead):
    tree = bind_loop
    run = term(["*.txt", "/n"], tree.root, VESKO_READAHEAD=readahead)
    assert run.wait_exit() == 0
    assert report_lines(run.stdout()) == [
        "Searching for *.txt in all subdirectories", "", "\\sub\\b.txt", "\\a.txt", "",
        "2 file(s) found occupying 5 byte(s)"]
    assert "Not searched: 1 directory loop" in run.text(), run.text()
    run = term(["*.txt", "/dy"], tree.root, VESKO_READAHEAD=readahead)
    assert run.wait_exit() == 0
    assert run.raw.count(DELETED.encode()) == 2, run.text()
    assert "Runtime error" not in run.text()
    assert report_lines(run.stdout())[-1] == "2 file(s) deleted for 5 total byte(s)"
    assert files_in(tree.root) == set()


BIDI = "bidi\u202etxt.exe"
FORMATS = "line\u2028sep\u2029x\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069.txt"


def test_format_characters_are_masked_on_the_terminal_and_kept_in_a_file(vesko_bin, tree):
    tree.file(BIDI, size=5)
    tree.file("deep " + BIDI + "/" + FORMATS, size=6)
    tree.finish()
    env = make_env(tree.root, LANG="C.UTF-8")
    # The report on the terminal, and the deletion's lines on the screen.
    run = TerminalRun([vesko_bin, "*", "/L", "/DY"], env, tree.root, columns=120)
    try:
        assert run.wait_exit() == 0
        text = run.text()
        assert "bidi?txt.exe" in text, text
        assert "line?sep?x????????.txt" in text and "\\deep bidi?txt.exe\\" in text, text
        assert not any(c in text for c in "\u202a\u202b\u202c\u202d\u202e\u2028\u2029\u2066\u2067\u2068\u2069")
        # The log is a file: the names byte for byte.
        log = read(tree.path("VESKO.LOG")).decode("utf-8")
        assert BIDI in log and FORMATS in log, log
    finally:
        run.close()
    assert files_in(tree.root) == {"VESKO.LOG"}
    tree.file(BIDI, size=5)
    tree.file("plain.exe", size=5)
    run = TerminalRun([vesko_bin, "*.exe"], env, tree.root, stdout_to_terminal=True)
    try:
        assert run.wait_exit() == 0
        assert "bidi?txt.exe" in run.text() and "\u202e" not in run.text(), run.text()
        # The masked character takes its column, so the line keeps its columns.
        dates = {name: re.search(r"\d\d/\d\d/\d{4}", line).start()
                 for line in run.lines() for name in ("bidi?txt.exe", "plain.exe") if name in line}
        assert len(dates) == 2 and dates["bidi?txt.exe"] == dates["plain.exe"], run.text()
    finally:
        run.close()
    with subprocess.Popen([vesko_bin, "*.exe", "/n"], env=env, cwd=tree.root, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, start_new_session=True) as proc:
        out = proc.stdout.read()
    assert ("\\" + BIDI) in out.decode("utf-8").split("\r\n"), out
