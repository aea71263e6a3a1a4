"""Fixtures of the end-to-end tests: the binary, fixture trees, runners."""

import os
import shutil
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pytest_shared  # noqa: E402

sys.path.insert(0, os.path.dirname(__file__))

import harness  # noqa: E402


# Dates in the reports are local time: the tests and the program share a
# fixed zone, so the expected lines do not depend on the machine's.
os.environ["TZ"] = harness.BASE_ENV["TZ"]
time.tzset()

TEST_TIMEOUT = 60


vesko_bin = pytest_shared.binary_fixture()

test_timeout = pytest_shared.time_limit(TEST_TIMEOUT)


@pytest.fixture
def tree():
    # Under /tmp, not the pytest base: short, so a deep tree's host paths
    # stay inside PATH_MAX, and open to an unprivileged user.
    t = harness.Tree(base=os.environ.get("VESKO_E2E_TMP", "/tmp"))
    yield t
    t.remove()


@pytest.fixture
def term(vesko_bin):
    """term(args, root, cwd=None, rows=25, columns=80, stdout_to_terminal=False,
    **env) starts the program in a pseudo-terminal with drive C: at `root`."""
    def start(args, root, cwd=None, rows=25, columns=80, stdout_to_terminal=False, **env):
        return harness.TerminalRun(
            [vesko_bin] + list(args), harness.make_env(root, **env),
            cwd or root, rows=rows, columns=columns, stdout_to_terminal=stdout_to_terminal)

    yield from pytest_shared.closed_at_end(start)


@pytest.fixture
def plain(vesko_bin):
    """plain(args, root, cwd=None, uid=None, **env) runs the program without
    a terminal, as user `uid` when given."""
    copies = []

    def run(args, root, cwd=None, uid=None, timeout=30, **env):
        binary = vesko_bin
        if uid is not None and os.geteuid() == 0:
            binary = harness.copy_binary_for(vesko_bin, uid)
            copies.append(os.path.dirname(binary))
        argv = harness.as_user([binary] + list(args), uid)
        return harness.run_plain(argv, harness.make_env(root, **env),
                                 cwd or root, timeout=timeout)

    yield run
    for where in copies:
        shutil.rmtree(where, ignore_errors=True)


@pytest.fixture
def runs():
    """A list of the test's runs, each closed when the test ends."""
    started = []
    yield started
    for run in started:
        run.close()


@pytest.fixture
def two_txt(tree):
    """Two matches, \\a\\one.txt and \\two.txt: two questions of /CD."""
    tree.file("a/one.txt")
    tree.file("two.txt")
    tree.finish()
    return tree
