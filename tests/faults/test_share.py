"""The walk over a share of a FUSE file system the test mounts (bench/
sharefs.c over a tree it made), with and without the entries' types in the
listings: its readers learn the kinds the listings leave out and read the
status and DOS attributes of the matches, and the report is exactly the one
of the walk without read-ahead (VESKO_READAHEAD=0), and of the same tree
searched where it lies; also while the tree changes under the walk.

Needs /dev/fuse, fusermount3 and the sharefs build (libfuse3-dev): without
them the tests fail, saying so, unless VESKO_SKIP_FUSE=1 is set."""

import ctypes
import fcntl
import os
import shutil
import struct
import subprocess
import time

import pytest

import faultlib
import test_readahead_walk as walk_tests

SHAREFS = os.environ.get("VESKO_SHAREFS", "")


def fuse_missing():
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse does not exist"
    if shutil.which("fusermount3") is None:
        return "fusermount3 is not installed (package fuse3)"
    if not SHAREFS or not os.access(SHAREFS, os.X_OK):
        return "sharefs was not built (package libfuse3-dev): %r" % SHAREFS
    return None


@pytest.fixture
def mount(scratch):
    """mount(source, typed) shows `source` at a new mount point, without any
    delay, until the end of the test; the kernel keeps nothing between
    requests, so a change to the source shows at once."""
    why = fuse_missing()
    if why:
        if os.environ.get("VESKO_SKIP_FUSE") == "1":
            pytest.skip(why)
        pytest.fail("FUSE share tests cannot run: %s (VESKO_SKIP_FUSE=1 skips them)" % why)
    mounted = []

    def make(source, typed):
        point = os.path.join(scratch, "mnt%d" % len(mounted))
        os.mkdir(point)
        argv = [SHAREFS, source, point, "-f", "-o", "max_threads=16"] + ([] if typed else ["-o", "notypes"])
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        mounted.append((point, proc))
        deadline = time.monotonic() + 10
        while not os.path.ismount(point):
            if proc.poll() is not None:
                pytest.fail("sharefs ended: %s" % proc.stderr.read().decode(errors="replace"))
            assert time.monotonic() < deadline, "sharefs did not mount in 10 s"
            time.sleep(0.01)
        return point

    yield make
    for point, proc in mounted:
        subprocess.run(["fusermount3", "-u", "-z", point], stderr=subprocess.DEVNULL)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def listing_types(path):
    """The d_type of every entry as getdents64 gives it."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    buf = ctypes.create_string_buffer(65536)
    types = {}
    try:
        while True:
            n = libc.syscall(217, fd, buf, len(buf))  # getdents64 on x86-64
            assert n >= 0, os.strerror(ctypes.get_errno())
            if n == 0:
                return types
            at = 0
            while at < n:
                reclen, kind = struct.unpack_from("=HB", buf.raw, at + 16)
                name = buf.raw[at + 19:at + reclen].split(b"\0", 1)[0]
                types[name.decode()] = kind
                at += reclen
    finally:
        os.close(fd)


DT_UNKNOWN, DT_DIR = 0, 4


def dosattrib(path, value):
    os.setxattr(path, "user.DOSATTRIB", value, follow_symlinks=False)


def make_share_tree(root):
    """The read-ahead's test tree, with files whose DOS attributes are kept
    in user.DOSATTRIB (read-only and archive; hidden and system, without
    archive), a long name and a link."""
    walk_tests.make_tree(root, folders=300)
    for i in range(0, 300, 7):
        folder = os.path.join(root, "d%03d" % i)
        dosattrib(os.path.join(folder, "f1.txt"), b"0x21")
        dosattrib(os.path.join(folder, "f2.txt"), b"0x06")
        with open(os.path.join(folder, "A Long Name Of Notes.txt"), "w") as f:
            f.write("long")
        os.symlink("f3.txt", os.path.join(folder, "link.txt"))
    return root


@pytest.mark.parametrize("typed", [True, False], ids=["with-types", "without-types"])
@pytest.mark.parametrize("args", [["*.txt"], ["*.*", "/N"], ["*.*", "/F", "/U"], ["*.txt", "/Z"]],
                         ids=["full-lines", "names-only", "dirs", "archive-bit"])
def test_report_through_a_share_as_without_read_ahead(vesko, scratch, mount, typed, args):
    source = make_share_tree(os.path.join(scratch, "t"))
    share = mount(source, typed)
    kinds = set(listing_types(os.path.join(share, "d000")).values())
    assert kinds == ({DT_UNKNOWN} if not typed else {DT_DIR, 8, 10}), kinds  # dirs, files, the link
    local = faultlib.run_plain(vesko, args, source, VESKO_READAHEAD="0")
    plain = faultlib.run_plain(vesko, args, share, VESKO_READAHEAD="0")
    ahead = faultlib.run_plain(vesko, args, share)
    assert local.exit_status == plain.exit_status == ahead.exit_status == 0, ahead.stderr
    assert faultlib.summary_of(local.stdout)[0] >= 300 * 2
    assert plain.stdout == local.stdout
    assert ahead.stdout == plain.stdout
    assert ahead.stderr == plain.stderr


@pytest.mark.parametrize("typed", [True, False], ids=["with-types", "without-types"])
def test_report_through_a_share_changing_under_the_walk(vesko, scratch, mount, typed):
    """Folders removed from the source well ahead of the report, where the
    readers may have read them and their matches' statuses already; files
    added and removed in folders the report is done with. The walk with its
    read-ahead reports what the walk without it reports."""
    probe_root = walk_tests.make_tree(os.path.join(scratch, "probe"))
    probe = faultlib.run_plain(vesko, ["*.txt"], probe_root, VESKO_READAHEAD="0")
    order = []
    for line in faultlib.report_lines(probe.stdout):
        folder = walk_tests.top_folder(line)
        if folder is not None and folder.startswith("d") and folder not in order:
            order.append(folder)
    assert len(order) == walk_tests.FOLDERS
    lines = [l for l in faultlib.report_lines(probe.stdout) if walk_tests.top_folder(l) is not None]
    step = 6
    per_folder = len(b"\r\n".join(lines)) / walk_tests.FOLDERS * (step - 1) / step
    lead = int((4096 + 8192 + 65536) / per_folder) + 40
    assert lead + 150 < walk_tests.FOLDERS

    def changes(source):
        def remove(i):
            return lambda: shutil.rmtree(os.path.join(source, order[i]))

        def touch_behind(i):
            def act():
                folder = os.path.join(source, order[i])
                open(os.path.join(folder, "late.txt"), "w").close()
                os.unlink(os.path.join(folder, "f0.txt"))
            return act
        removed = range(lead, walk_tests.FOLDERS, step)
        return ([(i - lead, remove(i)) for i in removed] +
                [(i + 30, touch_behind(i)) for i in range(0, walk_tests.FOLDERS - 30, 4) if i not in removed])

    # Two trees alike, times included (a copy: made apart, a minute may turn).
    first = walk_tests.make_tree(os.path.join(scratch, "t0"))
    sources = {"0": first, None: shutil.copytree(first, os.path.join(scratch, "tNone"))}
    results = {}
    for mode in ("0", None):
        source = sources[mode]
        share = mount(source, typed)
        status, out, err, during = walk_tests.paced_run(vesko, share, order, changes(source), mode)
        assert status == 0, err
        assert during > 100, "the tree hardly changed during the run"
        results[mode] = (out, err)
    plain, ahead = (faultlib.report_lines(results[m][0]) for m in ("0", None))
    first = next((i for i, (a, b) in enumerate(zip(plain, ahead)) if a != b), min(len(plain), len(ahead)))
    assert ahead == plain, "from line %d: %r / %r" % (first, plain[first:first + 3], ahead[first:first + 3])
    assert results[None] == results["0"]
    listed = faultlib.summary_of(results[None][0])[0]
    assert 0 < listed < walk_tests.FOLDERS * 7, "the removed folders were listed"


def held_folders(pid, root):
    """The top folders of the tree that the program holds open now."""
    held = set()
    fds = "/proc/%d/fd" % pid
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(root + "/"):
            top = target[len(root) + 1:].split("/")[0]
            if top.startswith("d"):
                held.add(top)
    return held


def waits_on_the_pipe(pid):
    """True when the walk's thread sleeps in a write to a full pipe."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return f.read().strip().endswith("pipe_write")  # anon_pipe_write since 6.x
    except OSError:
        return False


@pytest.mark.parametrize("where", ["local", "with-types", "without-types"])
def test_statuses_read_ahead_are_not_used_once_their_folder_changed(vesko, scratch, mount, where):
    """The walk is held on a full pipe while the readers read ahead; the
    test waits until it sees folders ahead of the walk held open by them
    (read, their matches' statuses read too), then removes one, removes a
    file of another, and lets the walk go on. The report is the one of the
    walk without read-ahead over the tree changed beforehand. (A file added
    meanwhile is not listed: a listing read is the directory as it was then,
    with or without read-ahead.)"""
    # The reference tree, its copy with the same times to walk, and the
    # walk's order of the top folders.
    reference = walk_tests.make_tree(os.path.join(scratch, "r"))
    source = shutil.copytree(reference, os.path.join(scratch, "t"))
    seen = mount(source, where == "with-types") if where != "local" else source
    probe = faultlib.run_plain(vesko, ["*.txt"], reference, VESKO_READAHEAD="0")
    order = []
    for line in faultlib.report_lines(probe.stdout):
        folder = walk_tests.top_folder(line)
        if folder is not None and folder.startswith("d") and folder not in order:
            order.append(folder)
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    with open(os.path.join(scratch, "stderr"), "w+b") as err, os.fdopen(read_end, "rb") as report:
        proc = subprocess.Popen([vesko, "*.txt"], env=faultlib.make_env(seen), cwd=seen, stdin=subprocess.DEVNULL,
                                stdout=write_end, stderr=err, start_new_session=True)
        os.close(write_end)
        try:
            # The walk writes into the pipe until it is full, then waits; the
            # readers stay ahead of it by their window. Only then the changes.
            deadline = time.monotonic() + 20
            while True:
                # The walk holds the folder it is in; the readers, those after it.
                held = sorted(held_folders(proc.pid, seen), key=order.index)
                if len(held) >= 8 and waits_on_the_pipe(proc.pid):
                    break
                assert proc.poll() is None, "the walk ended before readers were seen ahead of it"
                assert time.monotonic() < deadline, "no folders held ahead of the walk: %r" % held
                time.sleep(0.01)
            gone, touched = held[-1], held[-2]
            shutil.rmtree(os.path.join(source, gone))
            os.unlink(os.path.join(source, touched, "f0.txt"))
            out = report.read()
        finally:
            status = proc.wait(timeout=60)
        err.seek(0)
        errors = err.read()
    assert status == 0, errors
    shutil.rmtree(os.path.join(reference, gone))
    os.unlink(os.path.join(reference, touched, "f0.txt"))
    plain = faultlib.run_plain(vesko, ["*.txt"], reference, VESKO_READAHEAD="0")
    assert faultlib.report_lines(out) == faultlib.report_lines(plain.stdout)
    assert out == plain.stdout and errors == plain.stderr
    assert b"\\" + touched.upper().encode() + b"\\" in out.upper()
    assert b"\\" + gone.upper().encode() + b"\\" not in out.upper()
