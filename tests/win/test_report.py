"""vesko.exe's reports, line by line against the Linux build's on the same
tree: T: is the tree for both (a Wine drive, a VESKO_DRIVES entry)."""

import os
import subprocess

import pytest

import harness
import wine as winelib
from wine import run_linux, same_report

T = harness.dos_time


def build(tree):
    tree.file("A.TXT", size=6, mtime=T(1994, 3, 28, 9, 45))
    tree.file("notes.txt", size=1234, mtime=T(2001, 10, 31))
    tree.file("Long Name.text", size=7, mtime=T(2010, 1, 2, 3, 4))
    tree.file(".hidden.txt", size=3)
    tree.file("old.tmp", size=10, mtime=T(1999, 1, 1, 10, 5))
    tree.file("locked.tmp", size=11, mode=0o444)
    tree.file("SUB/B.TXT", size=2, mtime=T(1993, 12, 5, 14, 7))
    tree.file("SUB/DEEP/C.TXT", size=100)
    tree.file("SUB/DEEP/x.tmp", size=1)
    tree.file("SUB/big.dat", size=3 * 2**30 + 5)  # sparse: past 32 bits
    tree.file("bin/TOOL.EXE", size=80, data=b"MZ" + b"-" * 28 + b"PKLITE Copr." + b"-" * 38)
    tree.file("bin/plain.exe", size=80)
    tree.file("tools/LZ.EXE", data=b"xxLZ91" + b"-" * 20)
    tree.file("tools/other.com", size=5)
    tree.file("Crème brûlée.txt", size=9)
    tree.file("SUB/日本語.TXT", size=12)
    tree.dir("EMPTY")
    return tree.finish()


def match_dirs(lines, ext):
    """The directory column of the match lines whose name ends in `ext`."""
    return [l.split()[-1] for l in lines if l.split() and l.split()[0].lower().endswith(ext) and len(l.split()) > 4]


CASES = [
    ("listing", ["*.TXT"]),
    ("every entry", ["*.*"]),
    ("names only", ["/N", "*.TXT"]),
    ("directories", ["/F", "*.*"]),
    ("upper case", ["/U", "*.T*"]),
    ("a subdirectory", ["T:\\SUB\\*.*"]),
    ("relative", ["SUB\\DEEP\\C.TXT"]),
    ("several names", ["*.TMP", "B.TXT", "/N"]),
    ("compressed", ["/K", "*.*"]),
    ("no match", ["NOTHING.XYZ"]),
    ("usage", []),
    ("invalid option", ["/Q", "*.TXT"]),
]


@pytest.mark.parametrize("args", [c[1] for c in CASES], ids=[c[0] for c in CASES])
def test_report_matches_the_linux_build(wine, tree, args):
    build(tree)
    status, out, err = wine.run(args, tree.root)
    linux_status, linux_out, linux_err = run_linux(args, tree.root, "T=" + tree.root)
    same_report(out, linux_out)
    # Without a console the screen's text goes to standard error, on both;
    # each names its own help command.
    linux_screen = linux_err.decode().replace("vesko --help lists the options.", "vesko /? lists the options.")
    assert err.decode().splitlines() == linux_screen.splitlines()
    assert status == linux_status


def test_path_search(wine, tree):
    """/P searches the PATH directories as Windows writes them, in order,
    without their subdirectories; an empty or missing item is skipped, a
    quoted one taken without its quotes."""
    build(tree)
    tree.file("bin/deeper/HIDDEN.EXE", size=1)
    script = wine.batch("path.cmd", "@echo off\nset PATH=\"T:\\tools\";T:\\nowhere;;T:\\bin\nS:\\vesko.exe /P *.EXE\n")
    status, out, _ = wine.run_raw(["wine", "cmd", "/c", script], tree.root)
    host_path = ":".join(tree.path(d) for d in ("tools", "nowhere", "bin"))
    linux_status, linux_out, _ = run_linux(["/P", "*.EXE"], tree.root, "T=" + tree.root, env={"PATH": host_path})
    lines = out.decode().splitlines()
    assert lines == linux_out.decode().splitlines()
    assert match_dirs(lines, ".exe") == ["t:\\tools\\", "t:\\bin\\", "t:\\bin\\"]
    assert status == linux_status == 0


def test_exit_codes_through_cmd(wine, tree):
    build(tree)
    for args, expected in (("/Q *.TXT", 1), ("*.TXT", 0), ("NOTHING.XYZ", 0)):
        script = wine.batch("codes.cmd", "@echo off\nS:\\vesko.exe %s > nul\necho code=%%ERRORLEVEL%%\n" % args)
        status, out, _ = wine.run_raw(["wine", "cmd", "/c", script], tree.root)
        assert "code=%d" % expected in out.decode(), out
    status, _, _ = wine.run_raw(["wine", "cmd", "/c", "S:\\vesko.exe", "/Q"], tree.root)
    assert status == 1


def test_archive_bits(wine, tree):
    """/Z as the Linux build gives it on the same tree. Wine keeps the
    archive bit of every file set (its attrib -A changes nothing), so the
    hidden bit, which it does keep, is what attrib shows here."""
    build(tree)
    status, out, _ = wine.run(["/Z", "*.TXT"], tree.root)
    linux_status, linux_out, _ = run_linux(["/Z", "*.TXT"], tree.root, "T=" + tree.root)
    lines = same_report(out, linux_out)
    _, every, _ = wine.run(["*.TXT"], tree.root)
    assert sorted(lines[3:]) == sorted(every.decode().splitlines()[2:])  # every file has its archive bit
    assert status == linux_status == 0
    wine.run_raw(["wine", "attrib", "+H", "T:\\SUB\\B.TXT"], tree.root)
    _, out, _ = wine.run(["/Z", "B.TXT"], tree.root)
    assert [l.split()[2:4] for l in out.decode().splitlines() if l.strip().startswith("B.TXT")] == [["h", "a"]]


def test_log_file(wine, tree):
    build(tree)
    log = tree.path("VESKO.LOG")
    linux_status, linux_out, _ = run_linux(["/L", "*.TXT"], tree.root, "T=" + tree.root)
    with open(log, "rb") as f:
        linux_log = f.read()
    os.unlink(log)
    status, out, _ = wine.run(["/L", "*.TXT"], tree.root)
    with open(log, "rb") as f:
        windows_log = f.read()
    assert b"c.txt" in windows_log.lower()
    same_report(windows_log, linux_log)
    assert out.splitlines() == linux_out.splitlines()
    assert status == linux_status == 0


def test_all_drives(wine, tree):
    """/A walks the fixed drives in letter order: C: (the prefix's own), S:
    (the helpers) and T:; the Linux build is given the same three."""
    build(tree)
    tree.file("SUB/ZQXV.TXT", size=4)
    open(os.path.join(wine.helpers, "ZQXV.TXT"), "wb").close()
    args = ["/A", "ZQXV.TXT"]
    status, out, _ = wine.run(args, tree.root)
    drives = "C=%s;S=%s;T=%s" % (wine.drive_c, wine.helpers, tree.root)
    linux_status, linux_out, _ = run_linux(args, tree.root, drives)
    lines = same_report(out, linux_out)
    assert match_dirs(lines, "zqxv.txt") == ["s:\\", "t:\\SUB\\"]
    assert status == linux_status == 0


def test_all_drives_find_a_drive_inside_another_once(wine, tree):
    """U: is a folder of T: (as a substituted drive is on Windows, and
    every drive on Wine): the walk of T: leaves it to U:'s own."""
    build(tree)
    tree.file("SUB/YKQW.TXT", size=4)
    wine.map("u", tree.path("SUB"))
    try:
        args = ["/A", "YKQW.TXT"]
        status, out, _ = wine.run(args, tree.root)
        drives = "C=%s;S=%s;T=%s;U=%s" % (wine.drive_c, wine.helpers, tree.root, tree.path("SUB"))
        linux_status, linux_out, _ = run_linux(args, tree.root, drives)
    finally:
        os.unlink(os.path.join(wine.prefix, "dosdevices", "u:"))
    lines = same_report(out, linux_out)
    assert match_dirs(lines, "ykqw.txt") == ["u:\\"]
    assert lines[-1] == "1 file(s) found occupying 4 byte(s)"
    assert status == linux_status == 0


def test_a_bare_name_searches_the_drive_and_dot_backslash_below_here(wine, tree):
    """As README.txt says: from SUB, *.TXT is the whole of T: from its
    root, .\\*.TXT only SUB and below."""
    build(tree)
    script = wine.batch("here.cmd", "@echo off\nT:\ncd \\SUB\nS:\\vesko.exe /N *.TXT\nS:\\vesko.exe /N .\\*.TXT\n")
    status, out, _ = wine.run_raw(["wine", "cmd", "/c", script], tree.root)
    assert status == 0
    runs = out.decode().split("Searching for ")[1:]
    everywhere = [l for l in runs[0].splitlines() if l.startswith("\\")]
    below = [l for l in runs[1].splitlines() if l.startswith(".")]
    assert "\\A.TXT" in everywhere and "\\SUB\\B.TXT" in everywhere, out
    assert sorted(below) == [".\\B.TXT", ".\\DEEP\\C.TXT", ".\\日本語.TXT"], out


def test_all_drives_search_a_folder_of_two_drives_once(wine, tree):
    """U: and V: on one folder: each file once, under the first letter, as
    the Linux build gives it."""
    build(tree)
    tree.file("SUB/WQKZ.TXT", size=4)
    tree.file("WQKZ.TXT", size=3)
    for letter in "uv":
        wine.map(letter, tree.path("SUB"))
    try:
        args = ["/A", "WQKZ.TXT"]
        status, out, _ = wine.run(args, tree.root)
        drives = "C=%s;S=%s;T=%s;U=%s;V=%s" % (wine.drive_c, wine.helpers, tree.root, tree.path("SUB"),
                                               tree.path("SUB"))
        linux_status, linux_out, _ = run_linux(args, tree.root, drives)
    finally:
        for letter in "uv":
            os.unlink(os.path.join(wine.prefix, "dosdevices", letter + ":"))
    lines = same_report(out, linux_out)
    assert match_dirs(lines, "wqkz.txt") == ["t:\\", "u:\\"], lines
    assert lines[-1] == "2 file(s) found occupying 7 byte(s)"
    assert status == linux_status == 0


def test_delete_without_question_keeps_read_only_files(wine, tree):
    """/DY deletes without asking, but a read-only file is asked for; with
    no console to answer, the run ends as the Linux build's does."""
    linux_tree = harness.Tree(base="/tmp")
    try:
        for t in (tree, linux_tree):
            build(t)
            # One file of the pattern in each directory, the read-only one
            # in the root, which the walk reaches last: the outcome does not
            # depend on the order of a directory's entries.
            os.unlink(t.path("old.tmp"))
            t.file("SUB/gone.tmp", size=5)
        status, out, _ = wine.run(["/DY", "*.TMP"], tree.root)
        linux_status, linux_out, _ = run_linux(["/DY", "*.TMP"], linux_tree.root, "T=" + linux_tree.root)
        same_report(out, linux_out)
        assert status == linux_status

        def left(t):
            return sorted(os.path.relpath(os.path.join(d, n), t.root)
                          for d, _, names in os.walk(t.root) for n in names if n.lower().endswith(".tmp"))
        assert left(tree) == left(linux_tree)
        assert left(tree) == ["locked.tmp"]
    finally:
        linux_tree.remove()


def test_a_failure_gives_the_dos_number_and_the_systems_words(wine, tree):
    """VESKO.LOG cannot be created where a directory has its name: error 5
    on both, with the system's message as the detail on Windows."""
    build(tree)
    tree.dir("VESKO.LOG")
    status, out, _ = wine.run(["/L", "*.TXT"], tree.root)
    linux_status, linux_out, _ = run_linux(["/L", "*.TXT"], tree.root, "T=" + tree.root)
    assert status == linux_status == 5
    assert out.decode().splitlines() == ["Runtime error 005 at creating VESKO.LOG (T:\\VESKO.LOG: Access denied)."]
    assert linux_out.decode().startswith("Runtime error 005 at creating VESKO.LOG (")


def test_a_path_past_260_characters(wine, tree):
    """Found, listed as on Linux, and deleted through the long form."""
    deep = "/".join("directory_with_a_rather_long_name_number_%d" % i for i in range(12))
    tree.file(deep + "/DEEP.TXT", size=5)
    tree.finish()
    assert len(deep) > 500
    status, out, _ = wine.run(["DEEP.TXT"], tree.root)
    linux_status, linux_out, _ = run_linux(["DEEP.TXT"], tree.root, "T=" + tree.root)
    assert out.decode().splitlines() == linux_out.decode().splitlines()
    assert match_dirs(out.decode().splitlines(), "deep.txt") == ["\\" + deep.replace("/", "\\") + "\\"]
    assert status == linux_status == 0
    status, out, _ = wine.run(["/DY", "DEEP.TXT"], tree.root)
    assert status == 0 and b"1 file(s) deleted for 5 total byte(s)" in out
    assert not os.path.exists(tree.path(deep + "/DEEP.TXT"))


def test_links_are_listed_never_walked_and_their_targets_never_touched(wine, tree):
    tree.file("SUB/B.TXT", size=2)
    tree.file("OTHER/TARGET.TXT", size=4)
    tree.symlink("linkdir", "SUB")
    tree.symlink("SUB/LINK.TXT", "../OTHER/TARGET.TXT")
    tree.finish()
    _, out, _ = wine.run(["/N", "/F", "*.*"], tree.root)
    lines = out.decode().splitlines()
    assert "\\linkdir" in lines and "\\SUB\\B.TXT" in lines
    assert not [l for l in lines if l.startswith("\\linkdir\\")], "a link was walked"
    # Deleting the link may fail where the system can only reach its
    # target (Wine); the target stays either way.
    status, out, _ = wine.run(["/DY", "LINK.TXT"], tree.root)
    assert os.path.isfile(tree.path("OTHER/TARGET.TXT"))
    assert status == 0 and not os.path.lexists(tree.path("SUB/LINK.TXT")) or status == 5, out
    wine.run(["/DY", "LINKDIR"], tree.root)
    assert os.path.isfile(tree.path("SUB/B.TXT"))


def link_tree(tree):
    """DEL holds files on both sides of a link to a directory outside it;
    FILES a link to a file."""
    tree.file("KEEP/k.txt", size=3)
    tree.file("DEL/a.txt", size=1)
    tree.file("DEL/z.txt", size=2)
    tree.symlink("DEL/m_link", "../KEEP")
    tree.symlink("FILES/f_link.txt", "../KEEP/k.txt")
    return tree.finish()


def line_of(lines, name):
    return next((l.split() for l in lines if l.split()[:1] == [name]), None)


def test_a_link_to_a_directory_is_a_directory_to_the_report(wine, tree):
    """As dir shows it: <DIR> where directories are listed (/F), otherwise
    neither listed nor counted; a link to a file stays a file."""
    link_tree(tree)
    _, out, _ = wine.run(["/F", "T:\\DEL\\*.*"], tree.root)
    lines = out.decode().splitlines()
    assert line_of(lines, "m_link")[1] == "<dir>", lines
    _, out, _ = wine.run(["T:\\DEL\\*.*"], tree.root)
    lines = out.decode().splitlines()
    assert line_of(lines, "m_link") is None, lines
    assert lines[-1] == "2 file(s) found occupying 3 byte(s)", lines
    _, out, _ = wine.run(["/F", "T:\\FILES\\*.*"], tree.root)
    assert line_of(out.decode().splitlines(), "f_link.txt")[1:2] == ["3"], out


def test_a_deletion_goes_on_past_a_link_to_a_directory(wine, tree):
    """Never offered for deletion: the files on both sides of it go, the
    link and what it leads to stay, and the run ends normally."""
    link_tree(tree)
    status, out, err = wine.run(["/DY", "T:\\DEL\\*.*"], tree.root)
    assert status == 0, (out, err)
    assert out.decode().splitlines()[-1] == "2 file(s) deleted for 3 total byte(s)", out
    assert sorted(os.listdir(tree.path("DEL"))) == ["m_link"]
    assert os.path.islink(tree.path("DEL/m_link")) and os.path.isfile(tree.path("KEEP/k.txt"))


def test_each_drive_keeps_the_directory_cmd_left_it_in(wine, tree):
    """A path relative on T: starts from T:'s current directory as cmd.exe
    keeps it, also while another drive is current."""
    build(tree)
    script = wine.batch("drivedir.cmd", "@echo off\nT:\ncd \\SUB\nC:\nS:\\vesko.exe /N T:DEEP\\*.TXT\n")
    status, out, _ = wine.run_raw(["wine", "cmd", "/c", script], tree.root)
    lines = [l for l in out.decode().splitlines() if l]
    assert lines == ["Searching for *.txt in T:DEEP\\", "t:DEEP\\C.TXT", "1 file(s) found occupying 100 byte(s)"]
    assert status == 0


def test_a_reader_that_leaves_ends_the_run_as_on_linux(wine, tree):
    """The report's pipe closed by its reader: exit code 141, no error.
    The report is larger than a pipe holds, so the run is still writing."""
    for i in range(3000):
        tree.file("d%d/f%04d.txt" % (i % 3, i), size=1)
    tree.finish()
    codes = []
    for argv, env in ((wine.exe_argv(["*.*"]), wine.env),
                      ([winelib.LINUX_BIN, "*.*"], dict(wine.env, VESKO_DRIVES="T=" + tree.root))):
        proc = subprocess.Popen(argv, cwd=tree.root, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        assert proc.stdout.readline().startswith(b"Searching for *.* in")
        proc.stdout.close()
        _, err = proc.communicate(timeout=60)
        codes.append(proc.returncode)
        assert b"Runtime error" not in err
    assert codes == [141, 141]


# ---- Deletion keeps what the run needs --------------------------------------

def log_names(t):
    return sorted(os.path.relpath(os.path.join(d, n), t.root)
                  for d, _, names in os.walk(t.root) for n in names if n.lower().endswith(".log"))


def test_deleting_logs_keeps_the_runs_own_log_whole(wine, tree):
    tree.files({"OLD.LOG": 3, "SUB/other.log": 4})
    status, out, err = wine.run(["*.LOG", "/DY", "/L"], tree.root)
    assert status == 0, (out, err)
    assert log_names(tree) == ["VESKO.LOG"]
    with open(tree.path("VESKO.LOG"), "rb") as f:
        log = f.read().decode().splitlines()
    # Listed as any match, followed by no deletion; the others went.
    row = next(i for i, line in enumerate(log) if line.split()[:1] == ["VESKO.LOG"])
    assert not log[row + 1].startswith("----> File Deleted"), log
    assert sum(line.startswith("----> File Deleted") for line in log) == 2, log
    assert log[-1] == "2 file(s) deleted for 7 total byte(s)", log
    assert "VESKO.LOG kept: it holds this report" in err.decode().splitlines(), err


def test_the_kept_line_of_the_report_file_follows_its_match_line(wine, tree):
    # The report goes out in blocks, the messages as they come: with both
    # in one file, the report file's own line must be there first.
    tree.files({"a.log": 3, "SUB/b.log": 4})
    status, out, err = wine.at_prompt("both.cmd", "T:\ncd \\\nS:\\vesko.exe *.LOG /DY > m.log 2>&1\n", tree.root)
    assert "code=0" in out.decode(), (out, err)
    with open(tree.path("m.log"), "rb") as f:
        lines = f.read().decode().replace("\r\n", "\n").split("\n")
    kept = lines.index("m.log kept: it holds this report")
    assert lines[kept - 1].split()[:1] == ["m.log"], lines
    assert "2 file(s) deleted for 7 total byte(s)" in lines, lines
    assert sorted(os.listdir(tree.root)) == ["SUB", "m.log"]


def test_deleting_keeps_the_file_the_report_is_sent_to(wine, tree):
    tree.files({"a.txt": 1, "SUB/b.txt": 2})
    status, out, err = wine.at_prompt("found.cmd", "T:\ncd \\\nS:\\vesko.exe *.TXT /DY > found.txt\n", tree.root)
    assert "code=0" in out.decode(), (out, err)
    assert "found.txt kept: it holds this report" in err.decode().splitlines(), err
    assert sorted(os.listdir(tree.root)) == ["SUB", "found.txt"]
    assert os.listdir(tree.path("SUB")) == []
    with open(tree.path("found.txt"), "rb") as f:
        report = f.read().decode().splitlines()
    assert report[-1] == "2 file(s) deleted for 3 total byte(s)", report




def test_a_deletion_the_directory_refuses_is_an_error_not_a_deletion(wine, tree, permissions):
    """Wine removes the host's file only when its last handle closes, where
    a refusal is reported to nobody: the file must be seen to be gone."""
    tree.file("SUB/plain.tmp", size=4)
    tree.dir("SUB", mode=0o555)
    tree.finish()
    status, out, err = wine.run(["/DY", "plain.tmp"], tree.root)
    linux_status, linux_out, _ = run_linux(winelib.AS_USER + [winelib.LINUX_BIN, "/DY", "plain.tmp"], tree.root,
                                           "T=" + tree.root, bare=True)
    assert os.path.isfile(tree.path("SUB/plain.tmp"))
    assert status == linux_status == 5
    assert out.decode().splitlines()[-1] == "Runtime error 005 at deleting \\SUB\\plain.tmp " \
        "(T:\\SUB\\plain.tmp: Access denied).", out
    assert linux_out.decode().splitlines()[:-1] == out.decode().splitlines()[:-1]
    assert "File Deleted" not in err.decode()


# ---- What was not searched ---------------------------------------------------

def test_an_unreadable_directory_is_named_after_the_summary(wine, tree, permissions):
    """A directory of mode 000 cannot be read, by either build (run by
    root, both are kept to the permissions)."""
    tree.file("a.txt", size=1)
    tree.file("SHUT/inside.txt", size=2)
    tree.dir("SHUT", mode=0o000)
    tree.finish()
    drop = winelib.AS_USER
    status, out, err = wine.run_raw(drop + wine.exe_argv(["*.TXT"]), tree.root)
    linux_status, linux_out, linux_err = run_linux(drop + [winelib.LINUX_BIN, "*.TXT"], tree.root,
                                                   "T=" + tree.root, bare=True)
    same_report(out, linux_out)
    assert err.decode().splitlines() == linux_err.decode().splitlines()
    assert err.decode().splitlines()[-1] == "Not searched: 1 unreadable directory", err
    assert status == linux_status == 0
    # Where everything can be read, no such line.
    os.chmod(tree.path("SHUT"), 0o755)
    _, _, err = wine.run_raw(drop + wine.exe_argv(["*.TXT"]), tree.root)
    assert "Not searched" not in err.decode(), err


# ---- vesko.cmd ---------------------------------------------------------------

def test_vesko_cmd_ends_with_the_error_level_of_a_failed_change_of_directory(wine, tree):
    """vesko.exe changes to a directory of 366 characters, which cmd's cd
    refuses ("File name is too long"): vesko.cmd ends with error level 1
    and cmd stays where it was. A short one is changed to, with level 0."""
    deep = "/".join("directory_with_a_long_name_%02d" % i for i in range(12)) + "/end"
    assert len("T:\\" + deep) == 366
    tree.file(deep + "/DEEP.TXT", size=1)
    tree.file("SUB/NEAR.TXT", size=1)
    tree.finish()
    for name, level, now in (("DEEP.TXT", 1, "C:\\windows"), ("NEAR.TXT", 0, "T:\\SUB")):
        script = wine.batch("cdfail.cmd", "@echo off\nC:\ncd \\windows\ncall S:\\vesko.cmd /C1 /N T:\\%s\n"
                            "echo level=%%ERRORLEVEL%%\necho now=%%CD%%\n" % name)
        status, out, err = wine.run_raw(["wine", "cmd", "/c", script], tree.root)
        lines = out.decode().splitlines()
        assert "level=%d" % level in lines, (status, out, err)
        assert "now=" + now.lower() in [l.lower() for l in lines], (out, err)
