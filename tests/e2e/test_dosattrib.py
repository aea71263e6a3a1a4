"""DOS attributes stored with a file (user.DOSATTRIB, as file servers for DOS
and Windows clients keep them) through the real program: they replace the
Linux rules for the attribute letters, the archive filter and the deletion.
The tree lies on a file system of the test's own that is known to keep
user extended attributes: a tmpfs, or a small ext4 image where the kernel's
tmpfs does not keep them."""

import os
import re
import subprocess

import pytest

import scratch_mounts
from harness import Tree, report_lines

# name: the stored value (None: nothing stored), the letters shown.
BINARY_HIDDEN_READ_ONLY = bytes([0, 0, 4, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x03, 0, 0, 0])
FILES = {
    "plain.txt": (None, "   a"),        # the Linux rules: a writable file
    "ro.txt": (b"0x21", "r  a"),
    "hid.txt": (b"0x22", " h a"),
    "sys.txt": (b"0x24", "  sa"),
    "none.txt": (b"0x0", "    "),
    "binary.txt": (BINARY_HIDDEN_READ_ONLY, "rh  "),
    "broken.txt": (b"zz", "   a"),      # unreadable value: the Linux rules
}
# A match line: name, size, the four attribute letters, then the date.
ATTRIBUTES = re.compile(r"^\s*(\S+)\s+\d+ (.{4}) \d\d/\d\d/\d{4}")


def keeps_user_xattrs(where):
    probe = os.path.join(where, "probe")
    try:
        with open(probe, "w"):
            pass
        os.setxattr(probe, "user.DOSATTRIB", b"0x20")
        return os.getxattr(probe, "user.DOSATTRIB") == b"0x20"
    except OSError:
        return False
    finally:
        if os.path.exists(probe):
            os.unlink(probe)


def mount(args):
    return subprocess.run(["mount"] + args, capture_output=True, timeout=60).returncode == 0


@pytest.fixture
def xattr_tree():
    if os.geteuid() != 0:
        pytest.skip("mounting a file system of the test's own needs root")
    work = scratch_mounts.make("vesko-xattr-")
    point = os.path.join(work, "fs")
    os.mkdir(point)
    image = os.path.join(work, "ext4.img")
    mounted = False
    try:
        if mount(["-t", "tmpfs", "-o", "size=8m", "tmpfs", point]):
            mounted = True
            if not keeps_user_xattrs(point):
                subprocess.run(["umount", point], check=True, timeout=60)
                mounted = False
        if not mounted:
            subprocess.run(["mkfs.ext4", "-q", "-F", image, "8M"], check=True,
                           capture_output=True, timeout=60)
            mounted = mount(["-o", "loop", image, point])
        if not mounted or not keeps_user_xattrs(point):
            pytest.fail("no file system that keeps user extended attributes could be mounted")
        tree = Tree(base=point)
        for name, (value, _) in FILES.items():
            tree.file(name, data=b"hello\n", mode=0o644)
            if value is not None:
                os.setxattr(tree.path(name), "user.DOSATTRIB", value)
        tree.finish()
        yield tree
    finally:
        scratch_mounts.remove(work)


def shown(report):
    """{name: attribute letters} of the match lines of a report."""
    return dict(m.groups() for m in map(ATTRIBUTES.match, report_lines(report)) if m)


def test_stored_attributes_are_the_letters_shown(plain, xattr_tree):
    run = plain(["*.txt"], xattr_tree.root)
    assert run.exit_status == 0, run.stderr[-2000:]
    assert shown(run.stdout) == {name: letters for name, (_, letters) in FILES.items()}


def test_archive_filter_follows_the_stored_bit(plain, xattr_tree):
    run = plain(["*.txt", "/Z"], xattr_tree.root)
    assert run.exit_status == 0, run.stderr[-2000:]
    assert sorted(shown(run.stdout)) == sorted(
        name for name, (_, letters) in FILES.items() if letters.endswith("a"))


def test_stored_read_only_is_asked_for_under_dy_and_the_file_goes(term, xattr_tree):
    # Stored read-only: asked for even under /DY, as on DOS, then deleted.
    run = term(["ro.txt", "/DY"], xattr_tree.root)
    run.wait_for_text("READ ONLY")
    run.send(b"y")
    assert run.wait_exit() == 0
    assert not os.path.exists(xattr_tree.path("ro.txt"))
    assert report_lines(run.stdout())[-1] == "1 file(s) deleted for 6 total byte(s)"
