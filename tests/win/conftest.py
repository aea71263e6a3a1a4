"""Fixtures of the Wine tests: the session's Wine and a fixture tree on T:."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pytest_shared  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
sys.path.insert(0, os.path.dirname(__file__))

import harness  # noqa: E402
import wine as winelib  # noqa: E402

os.environ["TZ"] = winelib.TZ

test_timeout = pytest_shared.time_limit(180)


@pytest.fixture(scope="session")
def wine():
    yield from winelib.prefix()


@pytest.fixture
def tree(wine):
    """A fixture tree, mapped as T:."""
    with winelib.fixture_tree(wine) as t:
        yield t


@pytest.fixture
def term(wine):
    """term(args, cwd, rows=25, shared=False, argv=None, columns=80) starts
    vesko.exe (or `argv`) in a pseudo-terminal, Wine's console drawn in it."""
    def start(args, cwd, rows=25, shared=False, argv=None, columns=80):
        return harness.TerminalRun(argv or wine.exe_argv(args), wine.env, cwd, rows=rows, columns=columns,
                                   timeout=60, stdout_to_terminal=shared)

    yield from pytest_shared.closed_at_end(start)


@pytest.fixture
def permissions():
    """For a test of what file permissions refuse: skipped where they do
    not hold (root unable to give up passing over them)."""
    if not winelib.permissions_bind():
        pytest.skip("file permissions do not hold for these runs")


def pytest_collection_modifyitems(config, items):
    """A file's tests as several CTest tests, each with a Wine of its own."""
    pytest_shared.keep_shard(config, items)
