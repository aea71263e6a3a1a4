"""Runs the real vesko with chosen system calls failed on purpose (through
the preloaded library built from inject.cpp) and judges what it did against
a run without the fault: the report, the screen, the terminal's modes, the
files of the tree.

A run is the program alone in a pseudo-terminal of its own (its session and
controlling terminal), its standard output going to a file; the screen is
replayed through a terminal emulator, which also answers the program's
cursor-position queries, and every "READ ONLY" question is answered "y".
"""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import termios
import time

import pyte

import faultlib

ROWS, COLUMNS = 25, 80
READ_ONLY_QUESTION = b"File...O.K? (Y/N/Esc) "
SANITIZER_EXIT = 86  # the sanitized suites' exit code for a report
RUNTIME_ERROR = re.compile(rb"Runtime error (\d{3}) at [^\r\n]*\.\r\n\Z")


def inject_library():
    path = os.environ.get("VESKO_INJECT_LIB")
    if not path or not os.path.exists(path):
        raise AssertionError("no fault-injection library at %r (set VESKO_INJECT_LIB)" % path)
    return path


class Result:
    """What one run did."""

    def __init__(self):
        self.exit_status = None
        self.signal = None
        self.stdout = b""
        self.log = None        # VESKO.LOG's bytes, when the run made one
        self.raw = b""         # everything written to the terminal
        self.screen = ""       # the screen at the end
        self.cursor_visible = None
        self.modes_before = None
        self.modes_after = None
        self.rules = ""
        self.fired = []        # (call, nth) of each failure the library made
        self.seen = []         # per rule: the calls that passed its filter
        self.threads = None    # threads alive as the process ended
        self.counts = {}       # {(call, class): n} of the calls it saw
        self.questions = 0     # "READ ONLY" questions answered
        self.seconds = 0.0

    def report(self, log_mode):
        return self.log if log_mode else self.stdout


def read_inject_log(path, result):
    if not os.path.exists(path):
        return
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["fired"]:
                result.fired.append((words[1], int(words[2])))
            elif words[:1] == ["threads"]:
                result.threads = int(words[1])
            elif words[:1] == ["seen"]:
                result.seen.append(int(words[3]))
            elif words[:1] == ["count"]:
                result.counts[(words[1], words[2])] = int(words[3])
            elif words[:1] == ["bad-rule"]:
                raise AssertionError("the library refused the rule %r" % line)


def run(vesko, args, root, home, rules="", readahead=True, timeout=10, extra_env=None):
    """Runs vesko ARGS with drive C: at `root`, the current directory `home`,
    under the library with `rules` (VESKO_INJECT), and returns a Result.
    Fails the test when the program does not end within `timeout`."""
    result = Result()
    result.rules = rules
    inject_log = os.path.join(home, ".inject-log")
    stdout_path = os.path.join(home, ".stdout")
    for path in (inject_log, stdout_path, os.path.join(home, "VESKO.LOG")):
        if os.path.exists(path):
            os.unlink(path)
    env = faultlib.make_env(root, LD_PRELOAD=inject_library(), VESKO_INJECT=rules, VESKO_INJECT_LOG=inject_log,
                            VESKO_READAHEAD=None if readahead else "0", **(extra_env or {}))
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    result.modes_before = termios.tcgetattr(slave)
    screen = pyte.Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    screen.write_process_input = lambda data: os.write(master, data.encode("latin-1"))

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    start = time.monotonic()
    with open(stdout_path, "wb") as out:
        proc = subprocess.Popen([vesko] + list(args), stdin=slave, stdout=out, stderr=slave, env=env, cwd=home,
                                preexec_fn=own_terminal, close_fds=True)
    os.close(slave)
    raw = bytearray()
    deadline = start + timeout
    try:
        while True:
            if time.monotonic() > deadline:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise AssertionError("the run did not end within %ss (rules %r); screen:\n%s"
                                     % (timeout, rules, "\n".join(screen.display).rstrip()))
            if not select.select([master], [], [], 0.05)[0]:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                break  # hung up: the program has ended and all it wrote is read
            if not data:
                break
            raw += data
            stream.feed(data)
            while raw.count(READ_ONLY_QUESTION) > result.questions:
                result.questions += 1
                os.write(master, b"y")
        proc.wait(timeout=max(1.0, deadline - time.monotonic()))
        result.modes_after = termios.tcgetattr(master)
    finally:
        os.close(master)
    result.seconds = time.monotonic() - start
    if proc.returncode < 0:
        result.signal = -proc.returncode
    else:
        result.exit_status = proc.returncode
    with open(stdout_path, "rb") as f:
        result.stdout = f.read()
    log_path = os.path.join(home, "VESKO.LOG")
    if os.path.exists(log_path):
        with open(log_path, "rb") as f:
            result.log = f.read()
    result.raw = bytes(raw)
    result.screen = "\n".join(row.rstrip() for row in screen.display).rstrip("\n")
    result.cursor_visible = not screen.cursor.hidden
    read_inject_log(inject_log, result)
    return result


# ---- fixture trees

def make_tree(root, dirs=24, files=3, pad="", read_only=("d03/f03_1{pad}.txt", "d10/s0/g10_2{pad}.txt"),
              dos_read_only=("d15/f15_0{pad}.txt",)):
    """A tree large enough for the read-ahead to start its workers: `dirs`
    folders, each with `files` .txt files and two subfolders (one with .txt,
    one with .dat files); every name is unique, so a report line names its
    file; `pad` lengthens every name (and so every report line). Some .txt
    files are read-only by their mode, one by its user.DOSATTRIB (where the
    file system keeps extended attributes)."""
    os.makedirs(root)
    for d in range(dirs):
        top = os.path.join(root, "d%02d" % d)
        for sub in ("s0", "s1"):
            os.makedirs(os.path.join(top, sub))
        for i in range(files):
            for folder, stem, ext in ((top, "f", ".txt"), (os.path.join(top, "s0"), "g", ".txt"),
                                      (os.path.join(top, "s1"), "h", ".dat")):
                with open(os.path.join(folder, "%s%02d_%d%s%s" % (stem, d, i, pad, ext)), "w") as f:
                    f.write("x" * (d + i))
    for rel in read_only:
        path = os.path.join(root, rel.format(pad=pad))
        if os.path.exists(path):
            os.chmod(path, 0o444)
    for rel in dos_read_only:
        path = os.path.join(root, rel.format(pad=pad))
        if os.path.exists(path):
            try:
                os.setxattr(path, "user.DOSATTRIB", b"0x21\0")
            except OSError:
                pass  # no extended attributes here: the mode's read-only files remain
    stamp = time.mktime((2024, 3, 5, 14, 7, 0, 0, 0, -1))
    for folder, _, names in os.walk(root):
        for name in names:
            os.utime(os.path.join(folder, name), (stamp, stamp))


def tree_state(root):
    """{relative path: (mode, user.DOSATTRIB or None)} of every file."""
    state = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            try:
                attr = os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False)
            except OSError:
                attr = None
            state[os.path.relpath(path, root)] = (st.st_mode & 0o7777, attr)
    return state


def copy_tree(template, root):
    shutil.copytree(template, root, symlinks=True)


# ---- reading reports

def match_name(line):
    """The file name of a full match line: its first word (the fixtures'
    names hold no blank)."""
    words = line.split()
    return words[0].decode("utf-8", "replace") if words else None


def body_lines(report):
    """The match lines of a report: after the header's empty line, before the
    summary's empty line (without the summary, all that follows)."""
    lines = faultlib.split_at_crlf(report)
    start = lines.index(b"") + 1 if b"" in lines else 0
    body = lines[start:]
    if body and body[-1].startswith(b"Runtime error "):
        body = body[:-1]
    if len(body) >= 2 and faultlib.SUMMARY.match(body[-1]) and body[-2] == b"":
        body = body[:-2]
    return [line for line in body if not line.startswith(b"----> File Deleted")]


def header_lines(report):
    """The report's lines up to its first empty line."""
    lines = faultlib.split_at_crlf(report)
    return lines[:lines.index(b"")] if b"" in lines else lines


def is_subsequence(part, whole):
    it = iter(whole)
    return all(any(x == y for y in it) for x in part)
