"""The host's limits: one directory of 100,000 entries, a name of NAME_MAX
characters, and directories nested until their paths pass PATH_MAX."""

import os

import pytest

import faultlib
import pytest_shared

ENTRIES = 100_000
RUN_LIMIT = 20  # seconds for one run over the 100,000 entries

PATH_MAX = os.pathconf("/", "PC_PATH_MAX")
NAME_MAX = os.pathconf("/", "PC_NAME_MAX")
LEVEL = 250      # characters of each nested directory's name
DEPTH = 18       # levels: the deepest host paths pass PATH_MAX
LEAF = "leaf.txt"


@pytest.fixture(scope="module")
def crowded(tmp_path_factory):
    root = str(tmp_path_factory.mktemp("crowded"))
    os.chmod(root, 0o755)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(ENTRIES):
            os.close(os.open("f%06d.dat" % i, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    finally:
        os.close(fd)
    return root


@pytest.mark.parametrize("pattern,expected", [("*.dat", ENTRIES), ("f01234?.dat", 10)])
def test_directory_of_100000_entries(vesko, crowded, pattern, expected):
    run = faultlib.run_plain(vesko, [pattern, "/N"], crowded, timeout=RUN_LIMIT)
    print("%s over %d entries: %.2f s" % (pattern, ENTRIES, run.seconds))
    assert run.exit_status == 0, run.stderr
    lines = faultlib.names_only(run.stdout)
    assert len(lines) == expected and len(set(lines)) == expected
    assert all(line.startswith(b"\\f") and line.endswith(b".dat") for line in lines)
    assert faultlib.summary_of(run.stdout) == (expected, 0)


def make_chain(root):
    """root/D/D/.../D, DEPTH levels of LEVEL-character names, an empty leaf
    file in each; the deepest paths pass PATH_MAX. Returns the DOS paths of
    the leaves, shallowest first."""
    name = "d" * LEVEL
    levels = range(1, DEPTH + 1)
    pytest_shared.make_deep_chain(root, name, DEPTH, {level: LEAF for level in levels}, sized=False)
    return [("\\" + (name + "\\") * level + LEAF).encode() for level in levels]


@pytest.fixture
def deep(scratch):
    # A long drive root: the host paths of the deepest directories pass
    # PATH_MAX while their DOS paths still fit.
    root = os.path.join(scratch, "r" * LEVEL)
    os.mkdir(root)
    leaves = make_chain(root)
    longest = "n" * (NAME_MAX - 4) + ".txt"
    open(os.path.join(root, longest), "w").close()
    return root, leaves, longest.encode()


def reachable(root, leaves):
    """The leaves in a directory whose host path (the drive's root, then the
    DOS path's directories, with its slash) fits PATH_MAX less its NUL: the
    directories the program enters, so that every path it reports opens."""
    return [leaf for leaf in leaves if len(root) + len(leaf) - len(LEAF) <= PATH_MAX - 1]


def test_paths_at_path_max_are_found_whole_or_not_at_all(vesko, deep):
    root, leaves, longest = deep
    run = faultlib.run_plain(vesko, [LEAF, "/N"], root)
    assert run.exit_status == 0, run.stderr
    listed = faultlib.names_only(run.stdout)
    # Nothing cut, nothing invented: every line is a real leaf, whole.
    assert set(listed) <= set(leaves), "a listed path is not a real one"
    assert len(listed) == len(set(listed))
    # Every leaf in a directory the host can name is found; the first
    # directory beyond is told of, not entered.
    fits = reachable(root, leaves)
    assert len(fits) < len(leaves), "the fixture does not pass PATH_MAX"
    assert len(leaves[len(fits)]) <= PATH_MAX - 1, "the DOS paths must still fit"
    missing = [len(leaf) for leaf in fits if leaf not in listed]
    assert not missing, "leaves lost at DOS path lengths %r (host root adds %d)" % (missing, len(root))
    assert len(listed) == len(fits)
    assert b"1 directory beyond the path limit" in run.stderr, run.stderr
    run = faultlib.run_plain(vesko, ["*.txt", "/N"], root)
    assert b"\\" + longest in faultlib.names_only(run.stdout), "a name of NAME_MAX characters was lost"


def test_deleting_at_path_max_removes_exactly_what_was_listed(vesko, deep):
    root, leaves, _ = deep
    run = faultlib.run_plain(vesko, [LEAF, "/DY", "/N"], root)
    assert run.exit_status == 0, run.stderr
    listed = set(faultlib.names_only(run.stdout))
    still = set()
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for leaf in leaves:
            sub = os.open("d" * LEVEL, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = sub
            if LEAF in os.listdir(fd):
                still.add(leaf)
    finally:
        os.close(fd)
    assert listed and listed.isdisjoint(still), "a listed leaf was not deleted"
    assert listed | still == set(leaves), "a leaf was deleted without being listed"
    assert faultlib.summary_of(run.stdout) == (len(listed), 0)
