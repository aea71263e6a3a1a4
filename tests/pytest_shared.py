"""What every pytest suite of the real program shares: where the binary is,
a time limit that no test may pass, whatever the program does, the
environment of a run, a run without a terminal and its outcome, the reads
of a pseudo-terminal (what arrived, or everything to its hang-up), the
lines and rows of a screen read back, a chain of directories deeper than
PATH_MAX, and a package made again."""

import os
import select
import signal
import subprocess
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


# A sanitized build reports through these; without them a finding would
# only show as an exit status.
SANITIZER_SETTINGS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


def base_env(tz):
    """What every run's environment starts from, so that nothing of the
    developer's shell (a VESKO variable, NO_COLOR) leaks in: a fixed PATH,
    terminal and locale, and the time zone `tz`, which each suite fixes for
    its own reasons."""
    return {"PATH": "/usr/bin:/bin", "TERM": "xterm", "TZ": tz, "LANG": "C"}


def make_env(base, root, **extra):
    """The environment of a run: exactly `base` (base_env), the sanitizers'
    settings, drive C: at `root`, and what `extra` adds (a None value adds
    nothing)."""
    env = dict(base)
    for key in SANITIZER_SETTINGS:
        if key in os.environ:
            env[key] = os.environ[key]
    env["VESKO_DRIVES"] = "C=%s" % root
    env.update({k: v for k, v in extra.items() if v is not None})
    return env


def binary_fixture():
    """A session fixture of the program under test (vesko_binary), under
    the name it is given in a conftest: `vesko = binary_fixture()`."""
    @pytest.fixture(scope="session")
    def binary():
        return vesko_binary()

    return binary


def run_detached(argv, env, cwd, timeout, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
    """Runs `argv` to its end without a controlling terminal (a session of
    its own, no standard input), so /dev/tty cannot be opened; its output
    captured, or sent where `stdout` and `stderr` say (as a shell's
    redirections do: a file, or subprocess.STDOUT)."""
    return subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=stderr, start_new_session=True, timeout=timeout)


class PlainRun:
    """The outcome of a run without a terminal: its exit status, standard
    output and error (bytes), and how many seconds it took (None where
    nobody timed it)."""

    def __init__(self, exit_status, stdout, stderr, seconds=None):
        self.exit_status = exit_status
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds


def run_plain(argv, env, cwd, timeout=30):
    """Runs `argv` without a controlling terminal (run_detached), timed."""
    start = time.monotonic()
    proc = run_detached(argv, env, cwd, timeout)
    return PlainRun(proc.returncode, proc.stdout, proc.stderr, time.monotonic() - start)


def pump(child, raw, stream, wait):
    """What the pexpect `child` wrote within `wait` seconds, added to `raw`
    (a bytearray) and fed to the terminal emulator's `stream`; False at EOF."""
    import pexpect
    try:
        data = child.read_nonblocking(65536, timeout=wait)
    except pexpect.TIMEOUT:
        return True
    except pexpect.EOF:
        return False
    raw += data
    stream.feed(data)
    return True


def closed_at_end(make):
    """The body of a fixture that hands the test `start`, which makes a run
    with `make` (its arguments passed on); every run made is closed when the
    test ends, passed or failed: `yield from closed_at_end(make)`."""
    runs = []

    def start(*args, **kw):
        run = make(*args, **kw)
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.close()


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


def rows_of(line, width):
    """The rows `line` takes on a screen `width` columns wide, as the
    terminal shows them (without trailing blanks)."""
    return [line[i:i + width].rstrip() for i in range(0, len(line), width)] or [""]


def rows_taken(lines, width):
    """How many rows `lines` take on a screen `width` columns wide."""
    return sum(len(rows_of(line, width)) for line in lines)


def logical_lines(screen):
    """The lines on a pyte `screen`, its rows joined where a line wrapped (a
    row filled to its last column goes on in the next); empty ones left out."""
    lines, current = [], ""
    for text in screen.display:
        text = text.rstrip()
        current += text
        if len(text) < screen.columns:
            lines.append(current)
            current = ""
    return [line for line in lines + [current] if line]


def page_above(lines, prompt_row, candidates, width):
    """How many of `candidates` (from the first) stand whole and in order
    right above the prompt in the screen's `lines` (its rows), the last of
    them on the row before it; 0 when no such run of lines does."""
    best, rows = 0, []
    for n, line in enumerate(candidates, 1):
        rows += rows_of(line, width)
        if len(rows) > prompt_row:
            break
        if lines[prompt_row - len(rows):prompt_row] == rows:
            best = n
    return best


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


class TmuxPane:
    """A program in a pane of a tmux server of its own (a private socket, no
    configuration), as a person sees it in a terminal: the screen and its
    scrollback read back with capture-pane, keys sent with send-keys, and
    the session killed as a closed terminal window ends it."""

    def __init__(self, argv, env, cwd, rows=25, columns=80):
        import shlex
        import tempfile
        self.dir = tempfile.mkdtemp(prefix="vesko-tmux-")
        self.socket = os.path.join(self.dir, "socket")
        command = "cd %s && exec env -i %s %s" % (
            shlex.quote(cwd), " ".join(shlex.quote("%s=%s" % kv) for kv in sorted(env.items())),
            " ".join(shlex.quote(a) for a in argv))
        self.tmux("new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows), command)
        self.pid = int(self.tmux("display-message", "-p", "-t", "t", "#{pane_pid}").strip())

    def tmux(self, *args):
        import subprocess
        done = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            raise AssertionError("tmux %s: %s" % (args[0], done.stderr))
        return done.stdout

    def screen(self, history=False):
        """The pane's rows (with `history` the scrollback above them too),
        without trailing blanks."""
        args = ["capture-pane", "-p", "-t", "t"] + (["-S", "-"] if history else [])
        return [row.rstrip() for row in self.tmux(*args).split("\n")]

    def send(self, *keys, literal=True):
        self.tmux("send-keys", "-t", "t", *((["-l"] if literal else []) + list(keys)))

    def wait_for(self, done, what, timeout=20):
        """Reads the screen until `done(rows)` holds."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if done(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError("%s never came; screen:\n%s" % (what, "\n".join(rows)))
            time.sleep(0.02)

    def session_pids(self):
        """The processes still in the pane's session (its shell and what it ran)."""
        pids = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % name) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            if int(fields[3]) == self.pid and fields[0] != "Z":  # the session id
                pids.append(int(name))
        return pids

    def kill_session(self):
        self.tmux("kill-session", "-t", "t")

    def wait_session_gone(self, timeout=20):
        deadline = time.monotonic() + timeout
        while self.session_pids():
            if time.monotonic() > deadline:
                raise AssertionError("processes of the session still there: %s" % self.session_pids())
            time.sleep(0.02)

    def close(self):
        import shutil
        import subprocess
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=20)
        shutil.rmtree(self.dir, ignore_errors=True)


def make_deep_chain(root, name, depth, leaf_files, sized=True):
    """Builds root/name/name/.../name `depth` levels deep through directory
    descriptors, so no path text ever passes PATH_MAX. `leaf_files` maps a
    level (1 = the first directory) to a file name created at that level;
    with `sized` the file holds as many bytes as its level, else none."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(1, depth + 1):
            os.mkdir(name, dir_fd=fd)
            sub = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = sub
            if level in leaf_files:
                f = os.open(leaf_files[level], os.O_WRONLY | os.O_CREAT,
                            0o644, dir_fd=fd)
                if sized:
                    os.write(f, b"x" * level)
                os.close(f)
    finally:
        os.close(fd)


def package_made_twice(script, work):
    """The package `script` (a cmake -P script) makes, made twice in the
    folder `work`: under a strict and an open umask and in another time
    zone than the build's. The two zips' bytes, for a test to compare with
    the build's own."""
    made = []
    for attempt, umask in (("a", 0o077), ("b", 0o022)):
        out = os.path.join(work, "%s.zip" % attempt)
        run = subprocess.run(
            ["sh", "-c", 'umask %o && exec "$@"' % umask, "sh", "cmake", "-DOUT=%s" % out,
             "-DWORK=%s" % os.path.join(work, attempt), "-P", script],
            capture_output=True, text=True, timeout=60, env=dict(os.environ, TZ="America/New_York"))
        assert run.returncode == 0, run.stdout + run.stderr
        with open(out, "rb") as f:
            made.append(f.read())
    return made
