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
    # Unmounted before the scratch folder is removed: plainly, and lazily
    # where the share is still busy, so that it is detached at once.
    for point, proc in mounted:
        if subprocess.run(["fusermount3", "-u", "-q", point], stderr=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["fusermount3", "-u", "-z", "-q", point], stderr=subprocess.DEVNULL)
        assert not os.path.ismount(point), point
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
    probe, order, removed, changes, sources = walk_tests.changing_under_the_walk(vesko, scratch)
    results = {}
    for mode in ("0", None):
        source = sources[mode]
        share = mount(source, typed)
        status, out, err, during = walk_tests.paced_run(vesko, share, order, changes(source), mode)
        assert status == 0, err
        assert during > 100, "the tree hardly changed during the run"
        results[mode] = (out, err)
    walk_tests.check_as_plain_but_read_before(results["0"][0], results[None][0], removed, probe.stdout)
    assert results[None][1] == results["0"][1]
    listed = faultlib.summary_of(results[None][0])[0]
    assert 0 < listed < walk_tests.FOLDERS * 7, "the removed folders were all listed"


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


def walk_order(vesko, root):
    """The top folders dNNN in the order the walk reports them."""
    probe = faultlib.run_plain(vesko, ["*.txt"], root, VESKO_READAHEAD="0")
    order = []
    for line in faultlib.split_at_crlf(probe.stdout):
        folder = walk_tests.top_folder(line)
        if folder is not None and folder.startswith("d") and folder not in order:
            order.append(folder)
    return order


def held_walk(vesko, seen, args, order, change):
    """Runs vesko over `seen` with its report into a small pipe: the walk
    fills the pipe, then waits, while the readers stay ahead of it by their
    window. Once the test sees folders ahead of the walk held open by the
    readers (read, their matches' statuses read too), change(held) runs,
    the folders in the walk's order, the walk's own first; then the walk
    goes on. Gives (status, report, messages)."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    scratch = os.path.dirname(seen)
    with open(os.path.join(scratch, "stderr"), "w+b") as err, os.fdopen(read_end, "rb") as report:
        proc = subprocess.Popen([vesko] + args, env=faultlib.make_env(seen), cwd=seen, stdin=subprocess.DEVNULL,
                                stdout=write_end, stderr=err, start_new_session=True)
        os.close(write_end)
        try:
            deadline = time.monotonic() + 20
            while True:
                # The walk holds the folder it is in; the readers, those after it.
                held = sorted(held_folders(proc.pid, seen), key=order.index)
                if len(held) >= 8 and waits_on_the_pipe(proc.pid):
                    break
                assert proc.poll() is None, "the walk ended before readers were seen ahead of it"
                assert time.monotonic() < deadline, "no folders held ahead of the walk: %r" % held
                time.sleep(0.01)
            try:
                change(held)
            except BaseException:
                os.killpg(proc.pid, 9)
                raise
            out = report.read()
        finally:
            status = proc.wait(timeout=60)
        err.seek(0)
        return status, out, err.read()


def lines_of(report, folder):
    return [l for l in faultlib.split_at_crlf(report) if walk_tests.top_folder(l) == folder]


@pytest.mark.parametrize("age", ["young", "aged"])
@pytest.mark.parametrize("where", ["local", "with-types", "without-types"])
def test_listing_is_a_snapshot_and_aged_statuses_are_checked(vesko, scratch, mount, where, age):
    """The walk is held on a full pipe while the readers read ahead; then a
    folder they read is removed and a file of another one too. A listing is
    a snapshot: each file is listed as it was before the change or as it is
    after it (a file removed may still be listed), every other folder as it
    is. Statuses older than a second when the walk comes to
    them are held to their folder's status first: a walk held that long
    lists the tree as changed, as the walk without read-ahead does. (A file
    added meanwhile is not listed: a listing read is the directory as it was
    then, with or without read-ahead.)"""
    reference = walk_tests.make_tree(os.path.join(scratch, "r"))
    source = shutil.copytree(reference, os.path.join(scratch, "t"))
    seen = mount(source, where == "with-types") if where != "local" else source
    order = walk_order(vesko, reference)
    before = faultlib.run_plain(vesko, ["*.txt"], reference, VESKO_READAHEAD="0")
    changed = {}

    def change(held):
        changed["gone"], changed["touched"] = held[-1], held[-2]
        shutil.rmtree(os.path.join(source, changed["gone"]))
        os.unlink(os.path.join(source, changed["touched"], "f0.txt"))
        if age == "aged":
            time.sleep(1.5)  # the statuses held ahead grow older than a second; the walk waits on the pipe meanwhile

    status, out, errors = held_walk(vesko, seen, ["*.txt"], order, change)
    assert status == 0, errors
    gone, touched = changed["gone"], changed["touched"]
    shutil.rmtree(os.path.join(reference, gone))
    os.unlink(os.path.join(reference, touched, "f0.txt"))
    after = faultlib.run_plain(vesko, ["*.txt"], reference, VESKO_READAHEAD="0")
    assert lines_of(after.stdout, gone) == [] and len(lines_of(after.stdout, touched)) == 6
    if age == "aged":
        assert faultlib.split_at_crlf(out) == faultlib.split_at_crlf(after.stdout)
        assert out == after.stdout and errors == after.stderr
        return
    # Each file as it was or as it is: one unchanged is listed, one removed
    # may still be (its status read before), none is made up.
    def matches(report):
        return [l for l in faultlib.split_at_crlf(report) if walk_tests.top_folder(l) is not None]
    unchanged = set(matches(before.stdout)) & set(matches(after.stdout))
    assert unchanged <= set(matches(out)) <= set(matches(before.stdout)) | set(matches(after.stdout))
    def others(report):
        return [l for l in faultlib.split_at_crlf(report) if walk_tests.top_folder(l) not in (None, gone, touched)]
    assert others(out) == others(after.stdout)
    listed = sum(1 for l in faultlib.split_at_crlf(out) if walk_tests.top_folder(l) is not None)
    assert faultlib.summary_of(out)[0] == listed


@pytest.mark.parametrize("where", ["local", "with-types", "without-types"])
def test_deletion_keeps_every_file_changed_after_it_was_read(vesko, scratch, mount, where):
    """/DY over a tree whose folders ahead of the walk the readers have read,
    statuses included: then in each of them one file is rewritten in place
    with its size kept and a new time (as an editor saves) and one grows,
    neither changing its folder. Whatever the readers read, none of them is
    deleted unless its report line shows it as changed (read after the
    change); each one kept is told as changed since it was listed; every
    other match is deleted."""
    source = walk_tests.make_tree(os.path.join(scratch, "t"))
    seen = mount(source, where == "with-types") if where != "local" else source
    order = walk_order(vesko, source)
    changed = []

    def change(held):
        # Those the walk has not come to: every match still there (the walk
        # waits on the pipe, deleting nothing meanwhile); the first of them
        # may be the next it comes to.
        ahead = [f for f in held if all(os.path.exists(os.path.join(source, f, "f%d.txt" % n)) for n in range(5))]
        assert len(ahead) >= 4, held
        for folder in ahead[1:]:
            rewritten = os.path.join(source, folder, "f3.txt")
            with open(rewritten, "r+") as f:
                f.write("yyy")
            os.utime(rewritten, (walk_tests.MADE + 3600, walk_tests.MADE + 3600))
            grown = os.path.join(source, folder, "f1.txt")
            with open(grown, "a") as f:
                f.write("more")
            # What its line shows once read after the change: the new time, the new size.
            changed.extend([(folder, "f3.txt", b"yyy", b"f3.txt        3    a 11/14/2023    23:13"),
                            (folder, "f1.txt", b"xmore", b"f1.txt        5 ")])

    status, out, errors = held_walk(vesko, seen, ["*.txt", "/DY"], order, change)
    assert status == 0, errors
    kept = []
    for folder, name, content, shown in changed:
        path = os.path.join(source, folder, name)
        line = [l for l in faultlib.split_at_crlf(out) if l.startswith(b"      " + name.encode())
                and l.endswith(b"\\%s\\" % folder.encode())]
        assert len(line) == 1, (path, line)
        if os.path.exists(path):
            with open(path, "rb") as f:
                assert f.read() == content, path
            kept.append(path)
        else:
            assert shown in line[0], "%s was deleted after it changed: %r" % (path, line[0])
    assert errors.count(b"kept: it changed since it was listed") == len(kept), errors
    left = sorted(os.path.join(d, f) for d, _, files in os.walk(source) for f in files if f.endswith(".txt"))
    assert left == sorted(kept)
