"""vesko.exe under Wine: one fresh prefix and one wineserver for a test
session, drives mapped onto fixture directories, and the Linux build run
on the same directories for comparison."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

import pytest_shared

EXE = os.environ.get("VESKO_EXE", "")
# The host's dynamic linker, failing its check as a Wine process ends, after
# the program's own end: the program's output is whole, a status lost.
LOADER_FAULT = b"Inconsistency detected by ld.so"
# Wine's start of a process, given up before any code of the program ran:
# the fixed address of the shared user data was taken (Wine runs here
# without a preloader that would hold it free). The process ends with 1.
MAP_FAULT = b"failed to map the shared user data"
LINUX_BIN = os.environ.get("VESKO_BIN", "")



def _as_user():
    """The prefix of a command run by root without the right to pass over
    file permissions, so that a directory of mode 000 or 555 is what it is
    for a user; nothing where that right cannot be given up."""
    if os.geteuid() != 0:
        return []
    drop = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"]
    try:
        ok = subprocess.run(drop + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=30).returncode == 0
    except OSError:
        ok = False
    return drop if ok else []


AS_USER = _as_user()


def permissions_bind():
    """True when a directory of mode 000 cannot be read by the runs."""
    d = tempfile.mkdtemp(prefix="vesko-perm-")
    try:
        os.chmod(d, 0)
        return subprocess.run(AS_USER + ["ls", d], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=30).returncode != 0
    finally:
        os.chmod(d, 0o700)
        os.rmdir(d)

# The fixed zone of the e2e tests: both programs give the same local dates.
TZ = "VST+5"


class Wine:
    """A Wine prefix of its own, with drive S: holding vesko.exe and the
    helpers, T: the test's tree, and no Z: (the whole host file system,
    which /A would otherwise walk)."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="vesko-wine-")
        self.prefix = os.path.join(self.base, "prefix")
        self.home = os.path.join(self.base, "home")
        self.helpers = os.path.join(self.base, "helpers")
        os.makedirs(self.home)
        os.makedirs(self.helpers)
        shutil.copy(EXE, os.path.join(self.helpers, "vesko.exe"))
        for probe in ("cursor_probe.exe", "hold_file.exe"):
            probe = os.path.join(os.path.dirname(EXE), probe)
            if os.path.isfile(probe):
                shutil.copy(probe, self.helpers)
        repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        shutil.copy(os.path.join(repo, "shell", "vesko.cmd"), self.helpers)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "WINEPREFIX": self.prefix,
            # Wine's messages off, but for the one a failed process start
            # gives: without it such a run ends with nothing written at all.
            "WINEDEBUG": "-all,err+virtual",
            # No installer of add-ons may be started.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "TZ": TZ,
            # Wine spells host file names, and writes to the terminal, in
            # the locale's character set.
            "LANG": "C.UTF-8",
            "TERM": "xterm",
            "DISPLAY": "",
        }
        # One server for every run of the session, ended by close(). The
        # server opens and deletes the files: run by root, it is kept to
        # the files' permissions as any user's is.
        os.makedirs(self.prefix)
        subprocess.run(AS_USER + ["wineserver", "-p"], env=self.env, check=True, timeout=60)
        # The prefix's first start meets Wine's own start-up faults as any
        # process does (see run_raw): run again once on their words.
        # Its words go to a file, not a pipe: the services it starts keep
        # their copy of the handle open as long as the server runs.
        for attempt in range(2):
            with tempfile.TemporaryFile() as said:
                status = subprocess.run(AS_USER + ["wineboot", "-i"], env=self.env, timeout=600,
                                        stdout=said, stderr=said).returncode
                said.seek(0)
                words = said.read()
            if status == 0 or not (MAP_FAULT in words or LOADER_FAULT in words):
                break
            sys.stderr.write("wineboot run again after status %s: %s\n"
                             % (status, words.decode("utf-8", "replace")[-300:]))
        if status != 0:
            raise AssertionError("wineboot -i ended with %s:\n%s" % (status, words.decode("utf-8", "replace")[-2000:]))
        devices = os.path.join(self.prefix, "dosdevices")
        if os.path.lexists(os.path.join(devices, "z:")):
            os.unlink(os.path.join(devices, "z:"))
        self.map("s", self.helpers)
        self.drive_c = os.path.realpath(os.path.join(devices, "c:"))

    def map(self, letter, directory):
        link = os.path.join(self.prefix, "dosdevices", letter + ":")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(directory, link)

    def exe_argv(self, args):
        return ["wine", os.path.join(self.helpers, "vesko.exe")] + list(args)

    def run(self, args, cwd, env=None, timeout=120):
        """vesko.exe without a terminal: (exit status, stdout, stderr)."""
        return self.run_raw(self.exe_argv(args), cwd, env, timeout)

    def run_raw(self, argv, cwd, env=None, timeout=120):
        for attempt in range(2):
            proc = subprocess.run(argv, cwd=cwd, env=dict(self.env, **(env or {})),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, start_new_session=True,
                                  timeout=timeout)
            # Two faults of Wine's own are run again once (the fixture is the
            # test's own), both rare and seen only with several prefixes busy
            # on a loaded machine: a process of the run (vesko.exe, cmd, or a
            # program cmd starts, which cmd then calls not recognized or not
            # started) that could not map its shared user data, and the
            # host's linker failing its check at a process's end. A build
            # that marked its start and end in a file showed that vesko.exe
            # never began in the first, and had written all and ended in the
            # second. Any other end, a silent one too, is the test's to judge.
            # The first run's end is told on standard error, for the next time.
            words = proc.stdout + proc.stderr
            if not (MAP_FAULT in words or LOADER_FAULT in words):
                break
            sys.stderr.write("wine run again after status %s, %d bytes out, %d err: %s\n%s\n"
                             % (proc.returncode, len(proc.stdout), len(proc.stderr), argv,
                                words.decode("utf-8", "replace")[-300:]))
        return proc.returncode, proc.stdout, proc.stderr

    def batch(self, name, text):
        """A batch file on S:, with cmd's line ends."""
        with open(os.path.join(self.helpers, name), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode())
        return "S:\\" + name

    def at_prompt(self, name, commands, cwd):
        """`commands` as typed at cmd's prompt (a batch file `name` of them,
        echo off), then "code=" and the status they left: (status,
        stdout, stderr) of cmd."""
        script = self.batch(name, "@echo off\n" + commands + "echo code=%ERRORLEVEL%\n")
        return self.run_raw(["wine", "cmd", "/c", script], cwd)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["chmod", "-R", "u+rwx", self.base], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.base, ignore_errors=True)


def prefix():
    """A Wine of the tests' own, for a fixture to yield from: the test is
    skipped where vesko.exe was not built, the prefix removed after it."""
    if not os.path.isfile(EXE):
        import pytest
        pytest.skip("vesko.exe was not built (no mingw-w64 cross compiler)")
    w = Wine()
    try:
        yield w
    finally:
        w.close()


@contextlib.contextmanager
def fixture_tree(wine):
    """A fixture tree under /tmp (short paths), mapped as T: for the block,
    and removed after it."""
    import harness
    t = harness.Tree(base="/tmp")
    wine.map("t", t.root)
    try:
        yield t
    finally:
        t.remove()


def run_linux(args, cwd, drives, env=None, timeout=60, bare=False):
    """The Linux build on the same directories: (exit status, stdout,
    stderr). With `bare`, args is the whole command line."""
    full = dict(pytest_shared.base_env(TZ), VESKO_DRIVES=drives)
    full.update(env or {})
    proc = subprocess.run((list(args) if bare else [LINUX_BIN] + list(args)), cwd=cwd, env=full,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True,
                          timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr


def same_report(windows, linux):
    """Two reports agree: the same lines, the heading and the summary in
    place. Within a directory the order is the host's: sorted by Wine (as
    by NTFS), in creation or hash order on Linux; so the match lines are
    compared as a set."""
    a, b = windows.decode().splitlines(), linux.decode().splitlines()
    assert sorted(a) == sorted(b)
    assert a[:1] == b[:1] and a[-1:] == b[-1:]
    return a
