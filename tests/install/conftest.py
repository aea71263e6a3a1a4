"""Fixtures of the installation tests: the binary, the build tree, limits."""

import os
import re
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pytest_shared  # noqa: E402

REPO = pytest_shared.REPO

sys.path.insert(0, os.path.dirname(__file__))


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


def run_without_terminal(argv, env=None, cwd=None):
    """Runs a program with no controlling terminal, as cron or CI would."""
    return subprocess.run(
        argv, env=env if env is not None else {"PATH": "/usr/bin:/bin", "LANG": "C"},
        cwd=cwd or "/", stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, start_new_session=True, timeout=30)


USAGE_CELL = re.compile(r"(/[A-Z0-9]+)\s+(?::\s+)?(\S.*?)\s*$")


def usage_options_of(usage_text):
    """The options of a usage screen with their descriptions, in screen
    order: the two columns of each line (39 characters on the left), then
    the line below them."""
    options = []
    for line in usage_text.splitlines():
        if not line.startswith("/"):
            continue
        for cell in (line[:39], line[39:]):
            found = USAGE_CELL.match(cell)
            if found:
                options.append((found.group(1), found.group(2)))
    return options


@pytest.fixture(scope="session")
def usage_options(vesko_bin):
    """[("/A", "Search all hard drives"), ...] from the real usage screen."""
    run = run_without_terminal([vesko_bin])
    assert run.returncode == 0, run.stderr
    options = usage_options_of(run.stderr.decode())
    assert len(options) == 14, run.stderr.decode()
    return options


@pytest.fixture(scope="session")
def build_dir():
    """The configured and built tree that `cmake --install` and cpack use."""
    path = _from_env("VESKO_BUILD_DIR")
    if not os.path.exists(os.path.join(path, "CMakeCache.txt")):
        pytest.fail("no CMake build tree at %s" % path)
    return path


test_timeout = pytest_shared.time_limit(TEST_TIMEOUT)
