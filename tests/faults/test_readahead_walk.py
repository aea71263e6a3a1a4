"""The walk with its read-ahead reports exactly what the walk without it
(VESKO_READAHEAD=0) reports: on a large tree, in listing and in deletion
mode, and on a tree that changes under the walk while readers hold its
directories, read before the walk gets there."""

import fcntl
import os
import shutil
import subprocess

import pytest

import faultlib

FOLDERS = 700
MADE = 1700000000  # 2023-11-14, a time no test run shares


def make_tree(root, folders=FOLDERS):
    """Folders dNNN of five .txt files and two .c, each with a subfolder s
    of two .txt files; names made in one order, so that two such trees list
    alike."""
    os.mkdir(root)
    for i in range(folders):
        folder = os.path.join(root, "d%03d" % i)
        os.makedirs(os.path.join(folder, "s"))
        for n in range(5):
            with open(os.path.join(folder, "f%d.txt" % n), "w") as f:
                f.write("x" * n)
        for n in range(2):
            open(os.path.join(folder, "g%d.c" % n), "w").close()
            open(os.path.join(folder, "s", "h%d.txt" % n), "w").close()
    # One time for every entry: trees made a minute apart still list alike.
    for where, dirs, files in os.walk(root, topdown=False):
        for name in files + dirs:
            os.utime(os.path.join(where, name), (MADE, MADE))
    return root


@pytest.mark.parametrize("args", [["*.txt"], ["*.*", "/N"], ["*.*", "/F", "/U"]], ids=["full-lines", "names-only", "dirs"])
def test_report_identical_on_a_large_tree(vesko, scratch, args):
    root = make_tree(os.path.join(scratch, "t"))
    plain = faultlib.run_plain(vesko, args, root, VESKO_READAHEAD="0")
    ahead = faultlib.run_plain(vesko, args, root)
    assert plain.exit_status == ahead.exit_status == 0, ahead.stderr
    assert faultlib.summary_of(plain.stdout)[0] > FOLDERS * 5
    assert ahead.stdout == plain.stdout
    assert ahead.stderr == plain.stderr


def test_deletion_identical_on_a_large_tree(vesko, scratch):
    runs = {}
    for mode in ("0", None):
        root = make_tree(os.path.join(scratch, "t%s" % mode))
        run = faultlib.run_plain(vesko, ["*.c", "/DY", "/N"], root, VESKO_READAHEAD=mode)
        assert run.exit_status == 0, run.stderr
        left = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files)
        runs[mode] = (run.stdout, left)
    assert runs[None] == runs["0"]
    assert not [f for f in runs[None][1] if f.endswith(".c")]
    assert faultlib.summary_of(runs[None][0])[0] == FOLDERS * 2


def top_folder(line):
    """The dNNN folder of a full match line (its folder starts at column 49)."""
    parts = line[48:].split(b"\\")
    return parts[1].decode() if len(parts) > 2 else None


def check_as_plain_but_read_before(plain, ahead, removed, probe):
    """The report with read-ahead, `ahead`, is the one without it, `plain`,
    but for folders removed during the walk, which the readers may have read
    before: a listing is a snapshot. Their lines, if any, are as they were
    (as `probe` reports them, over a tree made alike); nothing else differs."""
    def matches(report, keep):
        return [l for l in faultlib.split_at_crlf(report) if top_folder(l) is not None and keep(top_folder(l))]
    kept = matches(ahead, lambda f: f not in removed)
    expected = matches(plain, lambda f: f not in removed)
    first = next((i for i, (a, b) in enumerate(zip(expected, kept)) if a != b), min(len(expected), len(kept)))
    assert kept == expected, "from line %d: %r / %r" % (first, expected[first:first + 3], kept[first:first + 3])
    assert matches(plain, lambda f: f in removed) == []
    before = set(matches(probe, lambda f: f in removed))
    assert set(matches(ahead, lambda f: f in removed)) <= before
    assert faultlib.split_at_crlf(ahead)[:2] == faultlib.split_at_crlf(plain)[:2]
    assert faultlib.summary_of(ahead)[0] == len(matches(ahead, lambda f: True))


def paced_run(vesko, root, order, changes, mode):
    """Runs the walk with its report through a small pipe and applies each
    change (position, action) once the report has reached the folder at that
    position of the walk's order. The program waits on the full pipe, so
    it is never further ahead of the test than the pipe and its own report
    block: changes made far enough ahead of the report land where the walk
    has not been, and where readers may well have been already."""
    place = {name: i for i, name in enumerate(order)}
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    pending = sorted(changes, key=lambda c: c[0])
    applied_during = 0
    with open(os.path.join(os.path.dirname(root), "stderr"), "w+b") as err, os.fdopen(read_end, "rb") as report:
        proc = subprocess.Popen([vesko, "*.txt"], env=faultlib.make_env(root, VESKO_READAHEAD=mode), cwd=root,
                                stdin=subprocess.DEVNULL, stdout=write_end, stderr=err, start_new_session=True)
        os.close(write_end)
        out = bytearray()
        reached = -1
        while True:
            chunk = report.read1(4096)
            if not chunk:
                break
            out += chunk
            for line in bytes(out).split(b"\r\n")[:-1][-64:]:
                folder = top_folder(line)
                if folder in place:
                    reached = max(reached, place[folder])
            while pending and pending[0][0] <= reached:
                pending.pop(0)[1]()
                applied_during += 1
        status = proc.wait(timeout=60)
        err.seek(0)
        return status, bytes(out), err.read(), applied_during


def changing_under_the_walk(vesko, scratch):
    """What a test of a tree changing under the walk starts from: the walk's
    order of the top folders, from a run over a tree made alike (`probe`);
    the folders that go while the walk runs; `changes(root)`, the changes to
    make to a tree at `root` as paced_run takes them; and two trees alike,
    for a run with read-ahead ("0") and one without (None)."""
    probe = faultlib.run_plain(vesko, ["*.txt"], make_tree(os.path.join(scratch, "probe")), VESKO_READAHEAD="0")
    order = []
    for line in faultlib.split_at_crlf(probe.stdout):
        folder = top_folder(line)
        if folder is not None and folder.startswith("d") and folder not in order:
            order.append(folder)
    assert len(order) == FOLDERS
    # How far the walk can be ahead of what the test has read, in folders:
    # the pipe, the reader's buffer and the program's 64 KiB report block,
    # over a folder's report where every STEP-th folder is gone (and so
    # reports nothing).
    step = 6
    lines = [l for l in faultlib.split_at_crlf(probe.stdout) if top_folder(l) is not None]
    per_folder = len(b"\r\n".join(lines)) / FOLDERS * (step - 1) / step
    lead = int((4096 + 8192 + 65536) / per_folder) + 40
    assert lead + 150 < FOLDERS
    removed = range(lead, FOLDERS, step)

    def changes(root):
        """Whole folders removed well ahead of the report; files added and
        removed in folders it is done with."""
        def remove(i):
            return lambda: shutil.rmtree(os.path.join(root, order[i]))

        def touch_behind(i):
            def act():
                folder = os.path.join(root, order[i])
                open(os.path.join(folder, "late.txt"), "w").close()
                os.unlink(os.path.join(folder, "f0.txt"))
            return act
        return ([(i - lead, remove(i)) for i in removed] +
                [(i + 30, touch_behind(i)) for i in range(0, FOLDERS - 30, 4) if i not in removed])

    # Two trees alike, times included (a copy: made apart, a minute may turn).
    first = make_tree(os.path.join(scratch, "t0"))
    trees = {"0": first, None: shutil.copytree(first, os.path.join(scratch, "tNone"))}
    return probe, order, {order[i] for i in removed}, changes, trees


def test_report_as_without_read_ahead_on_a_tree_changing_under_the_walk(vesko, scratch):
    probe, order, removed, changes, roots = changing_under_the_walk(vesko, scratch)
    results = {}
    for mode in ("0", None):
        root = roots[mode]
        status, out, err, during = paced_run(vesko, root, order, changes(root), mode)
        assert status == 0, err
        assert during > 100, "the tree hardly changed during the run"
        results[mode] = (out, err)
    check_as_plain_but_read_before(results["0"][0], results[None][0], removed, probe.stdout)
    assert results[None][1] == results["0"][1]
    listed = faultlib.summary_of(results[None][0])[0]
    assert 0 < listed < FOLDERS * 7, "the removed folders were all listed"
