"""A full disk under the log file or under redirected standard output: the
run ends at the failed write with the runtime-error line and the write
failure's exit code, the terminal given back."""

import os
import re
import subprocess

import pytest

import scratch_mounts

DISK_FULL = 39


@pytest.fixture
def tiny_disk():
    """Drive C: at `root`, with a 64 KiB tmpfs mounted at root/disk."""
    if os.geteuid() != 0:
        pytest.skip("mounting a tmpfs needs root")
    work = scratch_mounts.make("vesko-disk-")
    root = os.path.join(work, "c")
    disk = os.path.join(root, "disk")
    os.makedirs(disk)
    for d in range(4):
        sub = os.path.join(root, "dir%d" % d)
        os.mkdir(sub)
        for f in range(1000):
            open(os.path.join(sub, "report-filler-%04d.txt" % f), "w").close()
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                           capture_output=True, text=True)
    if mount.returncode != 0:
        scratch_mounts.remove(work)
        pytest.skip("this machine refuses to mount a tmpfs: %s" % mount.stderr.strip())
    yield root, disk
    scratch_mounts.remove(work)


def test_full_disk_under_the_log_file(job, scratch, tiny_disk):
    root, disk = tiny_disk
    stdout = os.path.join(scratch, "stdout")
    run = job(["*.txt", "/L"], root, stdout, cwd=disk)
    assert run.ended() == ("exit", DISK_FULL)
    with open(stdout, "rb") as f:
        out = f.read()
    line = re.compile(rb"^Runtime error 039 at [^\r\n]*VESKO\.LOG[^\r\n]*\.\r\n\Z", re.M)
    assert line.search(out), "no runtime-error line as the last of standard output: %r" % out[-300:]
    assert "Runtime error 039 at " in run.text(), "the message did not reach the screen"
    assert os.path.getsize(os.path.join(disk, "VESKO.LOG")) > 0
    assert run.event("after") == run.event("before")
    assert run.cursor_visible()


def test_full_disk_under_redirected_standard_output(job, tiny_disk):
    root, disk = tiny_disk
    run = job(["*.txt"], root, os.path.join(disk, "report"))
    assert run.ended() == ("exit", DISK_FULL)
    # Standard output is full: the message reaches the person on the screen.
    assert re.search(r"Runtime error 039 at [^\n]*standard output", run.text()), run.text()
    assert run.event("after") == run.event("before")
    assert run.cursor_visible()
