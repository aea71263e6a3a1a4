"""Fixtures of the installation tests: the binary, the build tree, limits."""

import os
import signal
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

TEST_TIMEOUT = 240


def _from_env(name):
    path = os.environ.get(name)
    if not path:
        pytest.fail("%s is not set (CTest sets it)" % name)
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def vesko_bin():
    path = _from_env("VESKO_BIN")
    if not os.access(path, os.X_OK):
        pytest.fail("no vesko binary at %s" % path)
    return path


@pytest.fixture(scope="session")
def build_dir():
    """The configured and built tree that `cmake --install` and cpack use."""
    path = _from_env("VESKO_BUILD_DIR")
    if not os.path.exists(os.path.join(path, "CMakeCache.txt")):
        pytest.fail("no CMake build tree at %s" % path)
    return path


@pytest.fixture(autouse=True)
def test_timeout():
    """No test may hang the suite, whatever the program or a shell does."""
    def expired(signum, frame):
        raise TimeoutError("test took longer than %ss" % TEST_TIMEOUT)
    previous = signal.signal(signal.SIGALRM, expired)
    signal.alarm(TEST_TIMEOUT)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)
