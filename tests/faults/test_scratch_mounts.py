"""The scratch directories of tests that mount: a mount left behind by a
run that was killed is taken down at the next run's start, and what it
showed is never deleted through it; a run still going keeps its own."""

import os
import subprocess
import tempfile

import pytest

import scratch_mounts

PREFIX = "vesko-leftover-check-"


def dead_pid():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def leftover(owner):
    """A directory of PREFIX owned by `owner`, with another directory (a
    share's contents, as it were) bind-mounted inside it."""
    path = scratch_mounts.make(PREFIX)
    with open(os.path.join(path, scratch_mounts.OWNER), "w") as f:
        f.write("%d\n" % owner)
    shown = tempfile.mkdtemp(prefix="vesko-shown-")
    with open(os.path.join(shown, "keep.txt"), "w") as f:
        f.write("not the test's to delete\n")
    point = os.path.join(path, "share")
    os.mkdir(point)
    if subprocess.run(["mount", "--bind", shown, point], capture_output=True, timeout=60).returncode != 0:
        scratch_mounts.remove(path)
        os.unlink(os.path.join(shown, "keep.txt"))
        os.rmdir(shown)
        pytest.skip("this machine refuses a bind mount")
    return path, shown, point


@pytest.fixture
def tidy():
    made = []
    yield made
    for path, shown, _ in made:
        scratch_mounts.remove(path)
        if shown:
            subprocess.run(["rm", "-rf", "--one-file-system", shown])


@pytest.mark.skipif(os.geteuid() != 0, reason="mounting needs root")
def test_a_killed_runs_mount_is_taken_down_and_nothing_deleted_through_it(tidy):
    alive = leftover(os.getpid())
    tidy.append(alive)
    gone = leftover(dead_pid())
    tidy.append(gone)
    fresh = scratch_mounts.make(PREFIX)
    tidy.append((fresh, None, None))
    path, shown, point = gone
    assert not os.path.lexists(path)
    assert point not in scratch_mounts.mounts_under(os.path.dirname(point))
    with open(os.path.join(shown, "keep.txt")) as f:
        assert f.read() == "not the test's to delete\n"
    # The directory of a run still going is left as it is, mount and all.
    path, shown, point = alive
    assert scratch_mounts.mounts_under(path) == [point]
    assert os.path.exists(os.path.join(point, "keep.txt"))
    scratch_mounts.remove(path)
    assert not os.path.lexists(path)
    assert os.path.exists(os.path.join(shown, "keep.txt"))


def test_mount_points_are_read_with_their_escapes():
    assert scratch_mounts._unescape(r"/tmp/a\040b\011c") == "/tmp/a b\tc"
    assert scratch_mounts._unescape("/plain") == "/plain"
