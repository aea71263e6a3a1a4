"""Scratch directories for tests that mount a file system of their own.

Such a directory is unmounted before it is removed (plainly, lazily only as
a last resort) and removed without crossing into another file system, so
that a mount left in place can never have its contents deleted through it.
A test killed before its clean-up leaves its directory and mount behind:
the next test that asks for a directory of the same kind removes those
whose owning process is gone. Directories of runs still going (other
suites on the same machine) are left alone."""

import glob
import os
import subprocess
import tempfile

OWNER = ".owner"


def _unescape(field):
    """A path of /proc/self/mountinfo, whose blanks and the like are octal."""
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and i + 3 < len(field) and field[i + 1:i + 4].isdigit():
            out.append(chr(int(field[i + 1:i + 4], 8)))
            i += 4
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def mounts_under(path):
    """The mount points at or below `path`, deepest first."""
    path = os.path.realpath(path)
    points = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            point = _unescape(line.split()[4])
            if point == path or point.startswith(path + "/"):
                points.append(point)
    return sorted(set(points), key=lambda p: p.count("/"), reverse=True)


def unmount(point):
    """Unmounts `point`; a busy one is detached lazily, as a last resort.
    True when it is no longer mounted."""
    for argv in (["umount", point], ["umount", "-l", point]):
        if subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=60).returncode == 0:
            return True
    return point not in mounts_under(point)


def remove(path):
    """Unmounts whatever is mounted below `path`, then removes it, never
    crossing into a file system still mounted there."""
    if not os.path.lexists(path):
        return
    for point in mounts_under(path):
        unmount(point)
    subprocess.run(["chmod", "-R", "u+rwx", path], stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["rm", "-rf", "--one-file-system", path], stderr=subprocess.DEVNULL, timeout=120)


def _owner_alive(path):
    try:
        with open(os.path.join(path, OWNER)) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        # Being made this moment, or never marked: not ours to judge.
        return True
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def clean_leftovers(prefix, base="/tmp"):
    """Removes the directories of `prefix` whose owning process is gone."""
    for path in glob.glob(os.path.join(base, glob.escape(prefix) + "*")):
        if os.path.isdir(path) and not os.path.islink(path) and not _owner_alive(path):
            remove(path)


def make(prefix, base="/tmp"):
    """A new scratch directory, marked as this process's, after the
    leftovers of earlier runs are cleaned."""
    clean_leftovers(prefix, base)
    path = tempfile.mkdtemp(prefix=prefix, dir=base)
    with open(os.path.join(path, OWNER), "w") as f:
        f.write("%d\n" % os.getpid())
    return path
