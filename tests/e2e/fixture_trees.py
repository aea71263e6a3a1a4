"""Fixture trees on disk for the tests of the real program: entries with
chosen sizes, modes and times, deep chains built below PATH_MAX, and a copy
of the binary that another user can run."""

import contextlib
import os
import shutil
import subprocess
import tempfile
import time

import scratch_mounts
from pytest_shared import make_deep_chain  # noqa: F401


def dos_time(year, month, day, hour=12, minute=0, second=0):
    """A local time as a timestamp, for the mtime of a fixture entry."""
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


DEFAULT_MTIME = dos_time(2023, 6, 14, 16, 42, 10)


class Tree:
    """A fixture tree in a fresh temporary directory.

    Directory times are applied by `finish`, since creating an entry changes
    its directory's time.
    """

    def __init__(self, base=None):
        self.root = tempfile.mkdtemp(prefix="vesko-e2e-", dir=base)
        os.chmod(self.root, 0o755)
        self._dir_times = {}

    def path(self, rel=""):
        return os.path.join(self.root, rel) if rel else self.root

    def dir(self, rel, mtime=DEFAULT_MTIME, mode=None):
        os.makedirs(self.path(rel), exist_ok=True)
        self._dir_times[rel] = (mtime, mode)
        return self.path(rel)

    def _parent(self, rel):
        parent = os.path.dirname(rel)
        if parent and parent not in self._dir_times:
            self.dir(parent)

    def file(self, rel, size=0, mtime=DEFAULT_MTIME, mode=None, data=None):
        self._parent(rel)
        path = self.path(rel)
        with open(path, "wb") as f:
            if data is not None:
                f.write(data)
            else:
                f.truncate(size)  # sparse: a large size costs nothing
        os.utime(path, (mtime, mtime))
        if mode is not None:
            os.chmod(path, mode)
        return path

    def files(self, sizes):
        """Files of the given sizes ({path: size}), then `finish`."""
        for rel, size in sizes.items():
            self.file(rel, size=size)
        return self.finish()

    def symlink(self, rel, target, mtime=DEFAULT_MTIME):
        self._parent(rel)
        path = self.path(rel)
        os.symlink(target, path)
        os.utime(path, (mtime, mtime), follow_symlinks=False)
        return path

    def fifo(self, rel, mtime=DEFAULT_MTIME):
        self._parent(rel)
        path = self.path(rel)
        os.mkfifo(path)
        os.utime(path, (mtime, mtime))
        return path

    def finish(self):
        """Sets the directories' times and modes, deepest first."""
        for rel in sorted(self._dir_times, key=lambda r: -r.count("/")):
            mtime, mode = self._dir_times[rel]
            os.utime(self.path(rel), (mtime, mtime))
            if mode is not None:
                os.chmod(self.path(rel), mode)
        return self

    def remove(self):
        # chmod first so a locked directory can go; rm copes with any depth.
        subprocess.run(["chmod", "-R", "u+rwx", self.root],
                       stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", "--one-file-system", self.root])


def wrapping_lines_tree(tree, count):
    """`count` files of 7 bytes in directories of different depths, so that
    their match lines take one, two or more rows at every width; the files'
    paths relative to the tree, which is finished."""
    rels = []
    for i in range(count):
        depth = [0, 3, 1, 5, 2][i % 5]
        parts = ["dir_%02d_%s" % (i % 7, "x" * (8 + 3 * k)) for k in range(depth)]
        rels.append("/".join(parts + ["f%03d.txt" % i]))
    for rel in rels:
        tree.file(rel, size=7)
    tree.finish()
    return rels


def files_in(root):
    """Every file of a tree, as paths relative to its root: what a deleting
    run left."""
    out = set()
    for top, _dirs, names in os.walk(root):
        for name in names:
            out.add(os.path.relpath(os.path.join(top, name), root))
    return out


def copy_binary_for(binary, uid):
    """A copy of the binary that user `uid` can run, wherever the build is."""
    where = tempfile.mkdtemp(prefix="vesko-bin-")
    os.chmod(where, 0o755)
    copy = os.path.join(where, "vesko")
    shutil.copy2(binary, copy)
    os.chmod(copy, 0o755)
    return copy


@contextlib.contextmanager
def bind_mounted(source, mount_point):
    """`source` bind-mounted on `mount_point` (a directory) for the block:
    a directory loop when `source` holds `mount_point`. Unmounted at the
    end (lazily as a last resort), so that nothing removes the tree
    through it."""
    done = subprocess.run(["mount", "--bind", source, mount_point], stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise AssertionError("cannot bind-mount the fixture: %s" % done.stderr.decode())
    try:
        yield
    finally:
        assert scratch_mounts.unmount(mount_point), mount_point
