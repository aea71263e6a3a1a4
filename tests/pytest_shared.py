"""What every pytest suite of the real program shares: where the binary is,
and a time limit that no test may pass, whatever the program does."""

import os
import signal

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
