"""Fixtures of the fault tests: the binary, scratch trees, a time limit."""

import os
import shutil
import signal
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import faultlib  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEST_TIMEOUT = 90


@pytest.fixture(scope="session")
def vesko():
    path = os.environ.get("VESKO_BIN", os.path.join(REPO, "build", "vesko"))
    if not os.access(path, os.X_OK):
        pytest.fail("no vesko binary at %s (set VESKO_BIN)" % path)
    return os.path.abspath(path)


@pytest.fixture(autouse=True)
def time_limit():
    """No test may hang the suite, whatever the program does."""
    def expired(signum, frame):
        raise TimeoutError("test took longer than %ss" % TEST_TIMEOUT)
    previous = signal.signal(signal.SIGALRM, expired)
    signal.alarm(TEST_TIMEOUT)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)


@pytest.fixture
def scratch():
    """An empty directory under /tmp (short, so deep paths keep their room)."""
    where = tempfile.mkdtemp(prefix="vf-", dir=os.environ.get("VESKO_FAULTS_TMP", "/tmp"))
    os.chmod(where, 0o755)
    yield where
    os.system("chmod -R u+rwx '%s' 2>/dev/null" % where)
    shutil.rmtree(where, ignore_errors=True)


@pytest.fixture
def job(vesko):
    """job(args, root, output, **kw) starts vesko as the foreground job of a
    pseudo-terminal; every job is killed at the end of the test."""
    runs = []

    def start(args, root, output, **kw):
        run = faultlib.JobRun(vesko, args, root, output, **kw)
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.close()
