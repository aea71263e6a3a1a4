"""Fixtures of the fault tests: the binary, scratch trees, a time limit."""

import os
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pytest_shared  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import faultlib  # noqa: E402
import scratch_mounts  # noqa: E402

TEST_TIMEOUT = 90


vesko = pytest_shared.binary_fixture()

time_limit = pytest_shared.time_limit(TEST_TIMEOUT)


@pytest.fixture
def scratch():
    """An empty directory under /tmp (short, so deep paths keep their room)."""
    where = tempfile.mkdtemp(prefix="vf-", dir=os.environ.get("VESKO_FAULTS_TMP", "/tmp"))
    os.chmod(where, 0o755)
    yield where
    # Whatever a test left mounted below it is unmounted first, and nothing
    # is removed across a file system.
    scratch_mounts.remove(where)


@pytest.fixture
def job(vesko):
    """job(args, root, output, **kw) starts vesko as the foreground job of a
    pseudo-terminal; every job is killed at the end of the test."""
    def start(args, root, output, **kw):
        return faultlib.JobRun(vesko, args, root, output, **kw)

    yield from pytest_shared.closed_at_end(start)


def pytest_collection_modifyitems(config, items):
    """A file's tests as several CTest tests, none of them long."""
    pytest_shared.keep_shard(config, items)
