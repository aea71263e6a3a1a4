"""What every pytest suite of the real program shares: where the binary is,
a time limit that no test may pass, whatever the program does, and the
read of a pseudo-terminal to its hang-up."""

import os
import select
import signal
import time

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def vesko_binary():
    """The program under test: VESKO_BIN, or the default build's."""
    path = os.environ.get("VESKO_BIN", os.path.join(REPO, "build", "vesko"))
    if not os.access(path, os.X_OK):
        pytest.fail("no vesko binary at %s (set VESKO_BIN)" % path)
    return os.path.abspath(path)


def time_limit(seconds):
    """An autouse fixture that fails a test running longer than `seconds`."""

    @pytest.fixture(autouse=True)
    def limit():
        def expired(signum, frame):
            raise TimeoutError("test took longer than %ss" % seconds)

        previous = signal.signal(signal.SIGALRM, expired)
        signal.alarm(seconds)
        yield
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)

    return limit


def read_to_hangup(fd, take, timeout):
    """Reads a pseudo-terminal's output to its hang-up, handing each piece to
    `take`: a program's end can be seen before its last output has reached
    the terminal's side, and a screen read then would lack its last lines."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not select.select([fd], [], [], 0.1)[0]:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break  # hung up: everything has been read
        if not data:
            break
        take(data)


def keep_shard(config, items):
    """VESKO_TEST_SHARD=K/N keeps the K-th of N runs of consecutive tests
    (from 1), so that a file's tests can run as several CTest tests, none
    of them long."""
    shard = os.environ.get("VESKO_TEST_SHARD")
    if not shard:
        return
    k, n = (int(x) for x in shard.split("/"))
    # Spread evenly: while there are at least N tests, no part is empty.
    keep = items[(k - 1) * len(items) // n:k * len(items) // n]
    config.hook.pytest_deselected(items=[i for i in items if i not in keep])
    items[:] = keep
