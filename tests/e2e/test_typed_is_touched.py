"""What is typed is what is touched: a short extension keeps to short
extensions, one argument is one name, and a deletion takes only the files
the user named and was shown. Every deleting run works on a drive mapped to
its own fixture tree, and the tree is read back afterwards."""

import pytest

import touched_cases as cases
from harness import TerminalRun, files_in, make_deep_chain, make_env, report_lines, run_redirected
from touched_cases import DELETED, KEPT_AS_CHANGED


def names_listed(stdout):
    """The names of the match lines of a full report."""
    lines = report_lines(stdout)
    return sorted(line[:12].strip() for line in lines[2:-2] if line)


FOLDER = ["main.c", "util.h", "notes.txt", "my_long_notes.txt", "photo.jpeg",
          "archive.tar.gz", ".profile", "résumé.pdf", "café.txt", "cafe.txt",
          "ab.c.d", "Makefile"]


def test_a_short_extension_deletes_only_short_extensions(plain, tree):
    for name in FOLDER:
        tree.file(name, size=3)
    tree.finish()
    run = plain(["*.?", "/dy"], tree.root)
    assert run.exit_status == 0, run.stderr
    gone = {"main.c", "util.h", "ab.c.d", "Makefile"}
    assert files_in(tree.root) == set(FOLDER) - gone
    assert names_listed(run.stdout) == sorted(gone)
    assert report_lines(run.stdout)[-1] == "4 file(s) deleted for 12 total byte(s)"


def test_two_letter_and_three_letter_extensions(plain, tree):
    for name in FOLDER + ["README.md", "notes.txt.bak"]:
        tree.file(name, size=1)
    tree.finish()
    run = plain(["*.??", "/n"], tree.root)
    assert run.exit_status == 0, run.stderr
    shown = sorted(line.lstrip("\\") for line in report_lines(run.stdout)[2:-2])
    assert shown == sorted(["main.c", "util.h", "ab.c.d", "Makefile", "README.md",
                            "archive.tar.gz"])


def test_a_quoted_name_with_a_blank_is_one_name(plain, tree):
    tree.files({"old report.txt": 5, "old.doc": 1, "sub/old.xls": 2, "sub/report.txt": 3, "My Documents/a.doc": 4,
                "My/a.doc": 6})
    run = plain(["old report.txt", "/dy"], tree.root)
    assert run.exit_status == 0, run.stderr
    lines = report_lines(run.stdout)
    assert lines[0] == "Searching for old report.txt in all subdirectories"
    assert files_in(tree.root) == {"old.doc", "sub/old.xls", "sub/report.txt",
                                   "My Documents/a.doc", "My/a.doc"}
    assert lines[-1] == "1 file(s) deleted for 5 total byte(s)"
    run = plain(["My Documents\\*.doc", "/n"], tree.root)
    assert run.exit_status == 0, run.stderr
    assert report_lines(run.stdout)[2:-2] == ["My Documents\\a.doc"]


def test_the_file_standard_error_goes_to_is_kept(vesko_bin, tree):
    cases.stderr_tree(tree)
    # As `vesko '*.log' /DY > report.txt 2> errors.log` at the top of the tree.
    with open(tree.path("report.txt"), "wb") as out, open(tree.path("errors.log"), "wb") as err:
        proc = run_redirected(vesko_bin, ["*.log", "/dy"], tree.root, out, err)
    assert proc.returncode == 0
    with open(tree.path("report.txt"), "rb") as f:
        lines = report_lines(f.read())
    assert sorted(line[:12].strip() for line in lines[2:-2]) == ["b.log", "errors.log", "old.log"]
    cases.check_stderr_kept(tree, lines)


def test_a_file_replaced_during_the_question_is_kept(term, tree):
    tree.file("d.txt", data=b"same!!\n")
    cases.shown_tree(tree)
    run = term(["c.txt", "d.txt", "/d"], tree.root)
    run.wait_for_text("DELETE (Y/N/Esc)?")
    cases.replace_shown(tree)
    run.send(b"y")
    run.wait_for_text(KEPT_AS_CHANGED)
    run.wait_until(lambda: run.lines().count("DELETE (Y/N/Esc)?") == 2, "the second question")
    run.send(b"y")
    assert run.wait_exit() == 0
    assert run.raw.count(DELETED.encode()) == 1, run.text()
    assert report_lines(run.stdout())[-1] == "1 file(s) deleted for 7 total byte(s)"
    cases.check_replacement_kept(tree)


def grow_shown(tree, listed):
    with open(tree.path("c.txt"), "ab") as f:  # the same inode, grown
        f.write(b"more")


def check_grown_kept(tree):
    assert files_in(tree.root) == {"c.txt"}


# The shown c.txt changed in place while its question waits; what must be
# left. (A replacement, with a second file asked about, is the test above.)
CHANGES_IN_PLACE = {
    "rewritten_in_place": (grow_shown, check_grown_kept),
    "saved_in_place": cases.CHANGES_DURING_THE_QUESTION["saved_in_place"],
}


@pytest.mark.parametrize("change", sorted(CHANGES_IN_PLACE))
def test_a_file_changed_in_place_during_the_question_is_kept(term, tree, change):
    make_change, check_left = CHANGES_IN_PLACE[change]
    listed = cases.shown_tree(tree)
    run = cases.deletion_with_a_change(term, tree, ["c.txt", "/d"], lambda: make_change(tree, listed),
                                       KEPT_AS_CHANGED)
    assert report_lines(run.stdout())[-1] == "0 file(s) deleted for 0 total byte(s)"
    check_left(tree)


def test_a_typed_directory_is_shown_in_the_case_typed(plain, tree):
    tree.files({"Foo/a.txt": 1, "Foo/deep/c.txt": 2, "foo/other.txt": 3})
    run = plain(["Foo\\*.txt", "/n"], tree.root)
    assert run.exit_status == 0, run.stderr
    lines = report_lines(run.stdout)
    assert lines[0] == "Searching for *.txt in Foo\\"
    assert lines[2:-2] == ["Foo\\deep\\c.txt", "Foo\\a.txt"]
    run = plain(["C:\\Foo\\*.txt", "/n", "/u"], tree.root)
    assert report_lines(run.stdout)[2:-2] == ["C:\\FOO\\DEEP\\C.TXT", "C:\\FOO\\A.TXT"]


def test_the_pattern_never_counts_against_the_path_limit(plain, tree):
    # Three levels 40 and 20 below the deepest directory whose host path
    # (the mapped root, then "/d" a level, and a slash) is within the limit
    # of 4,095; no pattern of 41 fits behind the deepest of them.
    deepest = (4095 - len(tree.root) - 1) // 2
    levels = [deepest - 40, deepest - 20, deepest]
    make_deep_chain(tree.root, "d", deepest, {level: "f" for level in levels})
    total = "{:,}".format(sum(levels))
    for pattern in ["f", "f*??????????", "f" + "?" * 40]:
        run = plain([pattern, "/n"], tree.root, timeout=50)
        assert run.exit_status == 0, run.stderr[-2000:]
        assert report_lines(run.stdout)[-1] == "3 file(s) found occupying %s byte(s)" % total, pattern
        assert b"Not searched" not in run.stderr, pattern


def test_a_name_longer_than_any_name_is_refused(plain, tree):
    tree.file("a.txt", size=1)
    tree.finish()
    typed = "a" * 256
    run = plain(["*.txt", "sub\\" + typed], tree.root)
    assert run.exit_status == 1
    assert ("File name longer than any name can be: sub\\" + typed) in run.stderr.decode(), run.stderr
    assert b"file(s) found" not in run.stdout
    run = plain(["a" * 255], tree.root)
    assert run.exit_status == 0, run.stderr


def test_control_characters_in_names_reach_the_terminal_as_question_marks(term, plain, tree):
    tree.files({"b\x1b[31mred.txt": 1, "fake\nline.txt": 2, "over\rwrite.txt": 3, "d\x1b[2Jir/in.txt": 4})
    # The progress line, and the question of each match.
    run = term(["*.txt", "/cd"], tree.root)
    for asked in range(4):
        run.wait_until(lambda: run.raw.count(b"(Y/N/Esc)? ") > asked, "a question")
        run.send(b"n")
    assert run.wait_exit() == 0
    for raw in (b"b\x1b[31mred", b"d\x1b[2Jir", b"fake\nline", b"over\rwrite"):
        assert raw not in run.raw
    assert b"d?[2Jir\\" in run.raw
    # The report to a file keeps the names byte for byte.
    out = run.stdout()
    for name in (b"b\x1b[31mred.txt", b"fake\nline.txt", b"over\rwrite.txt", b"d\x1b[2Jir\\"):
        assert name in out, out
    listed = plain(["*.txt", "/n"], tree.root)
    assert b"\\b\x1b[31mred.txt\r\n" in listed.stdout


def test_a_drive_map_that_cannot_be_searched_stops_the_run(plain, tree):
    tree.files({"a.txt": 1, "plain-file": 1})
    for mapping, why in [
            ("C=/nonexistent", '"C=/nonexistent": no such directory'),
            ("C=relative/dir", '"C=relative/dir": the directory must be an absolute path'),
            ("C=" + tree.path("plain-file"), '"C=%s": not a directory' % tree.path("plain-file")),
            ("C=%s;C=/" % tree.root, '"C=/": the letter is mapped twice')]:
        run = plain(["*.txt"], tree.root, VESKO_DRIVES=mapping)
        assert run.exit_status == 1, mapping
        assert ("VESKO_DRIVES: %s." % why) in run.stderr.decode(), run.stderr
        assert run.stdout == b"", mapping


def test_the_path_scope_reads_path_as_the_shell_does(plain, tree):
    tree.files({"proj/tool": 1, "proj/bin/tool": 2, "proj/empty-item/tool": 3, "usr/tool": 4})
    run = plain(["tool", "/P", "/n"], tree.root, cwd=tree.path("proj"),
                PATH=".:bin:%s::/nowhere" % tree.path("usr"))
    assert run.exit_status == 0, run.stderr
    lines = report_lines(run.stdout)
    assert lines[0] == "Searching for tool.* in the PATH environment variable"
    # ".", "bin" below the working directory and the absolute item; the
    # empty item is the working directory again, searched once already;
    # /nowhere is on no drive.
    assert lines[2:-2] == ["c:\\proj\\tool", "c:\\proj\\bin\\tool", "c:\\usr\\tool"]


def test_a_report_on_the_terminal_shows_control_characters_as_question_marks(vesko_bin, tree):
    tree.files({"fake\r\nline.txt": 1, "d\x1b[2Jir/in\x7f.txt": 2})
    for args in (["*.txt"], ["*.txt", "/n"]):
        run = TerminalRun([vesko_bin] + args, make_env(tree.root), tree.root, stdout_to_terminal=True)
        try:
            assert run.wait_exit() == 0
            for raw in (b"fake\r\nline", b"d\x1b[2Jir", b"in\x7f"):
                assert raw not in run.raw, args
            text = run.text()
            assert "fake??line.txt" in text and "d?[2Jir\\" in text and "in?.txt" in text, text
        finally:
            run.close()
