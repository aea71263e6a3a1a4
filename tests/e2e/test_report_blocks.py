"""The report to a file or a pipe goes out in large blocks, each one write:
the calls are traced with strace, the report read back whole. (On the
terminal it goes out line by line, between the Console's writes: the page
pause tests see that.)"""

import os
import re
import shutil
import subprocess

import pytest

from harness import make_env

BLOCK = 65536
MATCHES = 3000  # about 200 KB of report: three full blocks and a part

WRITE = re.compile(rb"^(?:\d+ +)?write\((\d+), .*, (\d+)\) += (-?\d+)$")
OPEN = re.compile(rb'^(?:\d+ +)?(?:open|openat|creat)\(.*"([^"]*)".*\) += (\d+)$')


def traceable():
    if not shutil.which("strace"):
        return False
    return subprocess.run(["strace", "-o", os.devnull, "true"],
                          stderr=subprocess.DEVNULL).returncode == 0


pytestmark = pytest.mark.skipif(not traceable(), reason="strace cannot run here")


@pytest.fixture
def many(tree):
    for i in range(MATCHES):
        tree.file("d%02d/f%04d.txt" % (i % 30, i), size=i)
    return tree.finish()


def traced(vesko_bin, args, root, log, stdout):
    argv = ["strace", "-f", "-qq", "-e", "trace=write,open,openat,creat",
            "-o", log, vesko_bin] + args
    # A sanitized build's leak check cannot run under ptrace.
    leaks_off = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    proc = subprocess.run(argv, env=make_env(root, ASAN_OPTIONS=leaks_off), cwd=root, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.DEVNULL,
                          start_new_session=True, timeout=60)
    assert proc.returncode == 0
    return proc


UNFINISHED = re.compile(rb"^(\d+) +(.*) <unfinished \.\.\.>$")
RESUMED = re.compile(rb"^(\d+) +<\.\.\. \S+ resumed>(.*)$")


def whole_calls(f):
    """The trace's lines, each call whole: strace -f cuts a call in two
    (unfinished, resumed) where another thread's call came between."""
    pending = {}
    for line in f:
        line = line.rstrip(b"\n")
        cut = UNFINISHED.match(line)
        if cut:
            pending[cut.group(1)] = cut.group(1) + b" " + cut.group(2)
            continue
        rest = RESUMED.match(line)
        if rest and rest.group(1) in pending:
            line = pending.pop(rest.group(1)) + rest.group(2)
        yield line


def writes_to(log, fd=None, name=None):
    """The byte counts asked of each write to `fd`, or to the file `name`."""
    sizes = []
    with open(log, "rb") as f:
        for line in whole_calls(f):
            opened = OPEN.match(line)
            if name and opened and opened.group(1).endswith(name.encode()):
                fd = int(opened.group(2))
            written = WRITE.match(line)
            if written and fd is not None and int(written.group(1)) == fd:
                assert written.group(2) == written.group(3), line  # never a short write
                sizes.append(int(written.group(2)))
    return sizes


def check_blocks(sizes, report):
    assert sum(sizes) == len(report)
    assert sizes[:-1] == [BLOCK] * (len(sizes) - 1), sizes
    assert 0 < sizes[-1] <= BLOCK
    lines = report.split(b"\r\n")
    assert sum(1 for line in lines if line.endswith(b"\\")) == MATCHES
    assert lines[-2] == b"%s file(s) found occupying %s byte(s)" % (
        format(MATCHES, ",").encode(), format(sum(range(MATCHES)), ",").encode())


@pytest.mark.parametrize("to", ["file", "pipe"])
def test_standard_output_in_blocks(vesko_bin, many, tmp_path, to):
    log = str(tmp_path / "trace")
    if to == "file":
        with open(tmp_path / "out", "wb") as out:
            traced(vesko_bin, ["*.txt"], many.root, log, out)
        report = (tmp_path / "out").read_bytes()
    else:
        report = traced(vesko_bin, ["*.txt"], many.root, log, subprocess.PIPE).stdout
    check_blocks(writes_to(log, fd=1), report)


def test_log_file_in_blocks(vesko_bin, many, tmp_path):
    log = str(tmp_path / "trace")
    traced(vesko_bin, ["*.txt", "/L"], many.root, log, subprocess.DEVNULL)
    with open(many.path("VESKO.LOG"), "rb") as f:
        report = f.read()
    assert writes_to(log, fd=1) == []
    check_blocks(writes_to(log, name="VESKO.LOG"), report)
