"""Runs the real vesko binary as a user would and reads back what it showed.

Two ways to run it: in a pseudo-terminal of a chosen size, whose output is
replayed through a terminal emulator (screen text, colours, cursor state),
with standard output captured separately in a file; or without any terminal,
for report-only checks. Also builds fixture trees on disk and computes the
report lines a tree must produce.
"""

import os
import shutil
import stat
import subprocess
import tempfile
import time

import pexpect
import pyte
from pyte import graphics

import pytest_shared

# Keys as a terminal sends them.
KEYS = {
    "esc": b"\x1b",
    "enter": b"\r",
    "up": b"\x1b[A",
    "down": b"\x1b[B",
    "right": b"\x1b[C",
    "left": b"\x1b[D",
}

# The PC colour numbers the program uses, as the terminal shows them.
NORMAL, YELLOW, WHITE = 7, 14, 15

NOBODY = 65534

# Every run gets exactly this environment plus what the test adds, so
# nothing from the developer's shell (a VESKO variable, NO_COLOR) leaks in.
BASE_ENV = {
    "PATH": "/usr/bin:/bin",
    "TERM": "xterm",
    "TZ": "VST+5",
    "LANG": "C",
}


class Screen(pyte.Screen):
    """A pyte screen that also remembers what a run did over time.

    - `snapshots`: (row, text) of the cursor's row each time the program
      cleared to the end of a line or returned the carriage, which is how a
      progress line is written and then left for the next text to overwrite;
    - `drawn_while_visible`: whether any visible text was drawn while the
      cursor was shown;
    - bright colours (SGR 90-97) kept apart from bold, which pyte merges.
    """

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.snapshots = []
        self.drawn_while_visible = False

    def _snapshot(self):
        row = self.cursor.y
        self.snapshots.append((row, self.row_text(row)))

    def row_text(self, row):
        line = self.buffer[row]
        return "".join(line[x].data for x in range(self.columns)).rstrip()

    def draw(self, data):
        if data.strip() and not self.cursor.hidden:
            self.drawn_while_visible = True
        super().draw(data)

    def carriage_return(self):
        self._snapshot()
        super().carriage_return()

    def erase_in_line(self, how=0, private=False):
        self._snapshot()
        super().erase_in_line(how, private)

    def select_graphic_rendition(self, *attrs):
        bright = None
        plain = []
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            if attr in (graphics.FG_256, graphics.BG_256):
                step = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                plain.extend(attrs[i:i + step])
                i += step
                continue
            if attr in graphics.FG_AIXTERM:
                bright = graphics.FG_AIXTERM[attr]
                plain.append(attr - 60)
            else:
                if attr == 0 or attr in graphics.FG_ANSI:
                    bright = None
                plain.append(attr)
            i += 1
        super().select_graphic_rendition(*plain)
        if bright is not None:
            self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + bright)


def colour_number(char):
    """The PC colour a character shows in: 7, 14 or 15, else a description."""
    fg = char.fg
    bright = char.bold or fg.startswith("bright")
    base = fg[len("bright"):] if fg.startswith("bright") else fg
    if base == "default" and not bright:
        return NORMAL
    if base == "brown" and bright:
        return YELLOW
    if base == "white" and bright:
        return WHITE
    return fg + ("+bold" if char.bold else "")


class TerminalRun:
    """The program running in a pseudo-terminal.

    Standard output goes to a file (`stdout_path`), not to the terminal, so
    the report can be compared byte for byte and the screen holds only what
    the program writes to its terminal.
    """

    def __init__(self, argv, env, cwd, rows=25, columns=80, timeout=20,
                 stdout_to_terminal=False):
        self.timeout = timeout
        self.screen = Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        self.exit_status = None
        self.signal_status = None
        fd, self.stdout_path = tempfile.mkstemp(prefix="vesko-stdout-")
        os.close(fd)
        out_path = self.stdout_path

        def redirect_stdout():
            out = os.open(out_path, os.O_WRONLY | os.O_TRUNC)
            os.dup2(out, 1)
            os.close(out)

        # With `stdout_to_terminal` the report shares the screen, as when
        # the user does not redirect it; `stdout()` then stays empty.
        self.child = pexpect.spawn(
            argv[0], list(argv[1:]), env=env, cwd=cwd,
            dimensions=(rows, columns),
            preexec_fn=None if stdout_to_terminal else redirect_stdout,
            timeout=timeout)
        self.child.delaybeforesend = None  # keys and answers go at once
        # Like a real terminal, answer the program's queries (the cursor
        # position report) on its input.
        self.screen.write_process_input = (
            lambda data: self.child.send(data.encode("latin-1")))

    def _pump(self, wait):
        """Reads what the program wrote within `wait` seconds; False at EOF."""
        try:
            data = self.child.read_nonblocking(65536, timeout=wait)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def send(self, keys):
        """Types keys: bytes, or names from KEYS."""
        if isinstance(keys, str):
            keys = KEYS[keys]
        self.child.send(keys)

    def wait_for_text(self, text, timeout=None):
        """Waits until `text` stands somewhere on the screen."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while text not in "\n".join(self.screen.display):
            if time.monotonic() > deadline:
                raise AssertionError(
                    "%r never appeared; screen:\n%s" % (text, self.text()))
            if not self._pump(0.05):
                if text in "\n".join(self.screen.display):
                    break
                raise AssertionError(
                    "the program ended before %r appeared; screen:\n%s"
                    % (text, self.text()))

    def wait_until(self, done, what="the awaited output", timeout=None):
        """Reads what the program writes until `done()` holds; False if the
        program ended before."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError(
                    "%s never came; screen:\n%s" % (what, self.text()))
            if not self._pump(0.05):
                return done()
        return True

    def wait_for_output(self, data, count=1, timeout=None):
        """Waits until the program has written `data` (bytes) to the terminal
        `count` times in all; False if it ended before."""
        return self.wait_until(lambda: self.raw.count(data) >= count,
                               "%r written %d times" % (data, count), timeout)

    def wait_for_key_read(self, timeout=None):
        """Reads what the program writes until it waits for a key without
        a time limit (at a pause or a question), as the kernel reports its
        blocking call; a key sent next is then the one it waits for, not
        one the abort poll takes. False if the program ended before."""
        def waiting():
            try:
                with open("/proc/%d/syscall" % self.child.pid) as f:
                    call = f.read().split()
            except OSError:
                return False
            # poll(fds, n, -1) (the int shows in the low 32 bits), or
            # ppoll(fds, n, NULL, ...); x86-64 numbers.
            return len(call) > 3 and (
                (call[0] == "7" and int(call[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF)
                or (call[0] == "271" and int(call[3], 16) == 0))
        return self.wait_until(waiting, "a wait for a key", timeout)

    def settle(self, quiet=0.1):
        """Reads on until the program has written nothing for `quiet`
        seconds, as when it waits for a key; False if it ended."""
        while True:
            before = len(self.raw)
            if not self._pump(quiet):
                return False
            if len(self.raw) == before:
                return True

    def read_to_hangup(self, timeout=30):
        """Reads what the program wrote up to the terminal's hang-up."""
        def take(data):
            self.raw += data
            self.stream.feed(data)
        pytest_shared.read_to_hangup(self.child.child_fd, take, timeout)

    def wait_exit(self, timeout=None):
        """Reads everything until the program ends; returns its exit status."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while self._pump(0.05):
            if time.monotonic() > deadline:
                self.child.terminate(force=True)
                raise AssertionError(
                    "the program did not end within %ss; screen:\n%s"
                    % (timeout or self.timeout, self.text()))
        self.child.close()
        self.exit_status = self.child.exitstatus
        self.signal_status = self.child.signalstatus
        return self.exit_status

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read()

    def lines(self):
        """The screen's rows without their trailing blanks."""
        return [row.rstrip() for row in self.screen.display]

    def text(self):
        return "\n".join(self.lines()).rstrip("\n")

    def colours(self, row, start, end):
        """The colours of the visible characters of row[start:end]."""
        line = self.screen.buffer[row]
        return {colour_number(line[x]) for x in range(start, end)
                if line[x].data.strip()}

    def colour_at(self, row, text):
        """The colours of `text` where it first stands in the row."""
        start = self.screen.display[row].find(text)
        assert start >= 0, "%r not in row %d: %r" % (
            text, row, self.screen.display[row])
        return self.colours(row, start, start + len(text))

    def cursor_hidden(self):
        return self.screen.cursor.hidden

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        try:
            os.unlink(self.stdout_path)
        except FileNotFoundError:
            pass


class PlainRun:
    """The outcome of a run without a terminal."""

    def __init__(self, exit_status, stdout, stderr):
        self.exit_status = exit_status
        self.stdout = stdout
        self.stderr = stderr


def as_user(argv, uid):
    """argv run under another user id when we are root (setpriv)."""
    if uid is None or os.geteuid() != 0:
        return list(argv)
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid,
            "--clear-groups"] + list(argv)


def run_plain(argv, env, cwd, timeout=30):
    """Runs without a controlling terminal, so /dev/tty cannot be opened."""
    proc = subprocess.run(
        argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        start_new_session=True, timeout=timeout)
    return PlainRun(proc.returncode, proc.stdout, proc.stderr)


def make_env(root, **extra):
    """The environment of a run: drive C: is the fixture tree."""
    env = dict(BASE_ENV)
    # A sanitized build reports through these; without them a report would
    # only show as an exit code.
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    env["VESKO_DRIVES"] = "C=%s" % root
    for key, value in extra.items():
        if value is not None:
            env[key] = value
    return env


# ---- Fixture trees -----------------------------------------------------------

def dos_time(year, month, day, hour=12, minute=0, second=0):
    """A local time as a timestamp, for the mtime of a fixture entry."""
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


DEFAULT_MTIME = dos_time(2023, 6, 14, 16, 42, 10)


class Tree:
    """A fixture tree in a fresh temporary directory.

    Directory times are applied by `finish`, since creating an entry changes
    its directory's time.
    """

    def __init__(self, base=None):
        self.root = tempfile.mkdtemp(prefix="vesko-e2e-", dir=base)
        os.chmod(self.root, 0o755)
        self._dir_times = {}

    def path(self, rel=""):
        return os.path.join(self.root, rel) if rel else self.root

    def dir(self, rel, mtime=DEFAULT_MTIME, mode=None):
        os.makedirs(self.path(rel), exist_ok=True)
        self._dir_times[rel] = (mtime, mode)
        return self.path(rel)

    def _parent(self, rel):
        parent = os.path.dirname(rel)
        if parent and parent not in self._dir_times:
            self.dir(parent)

    def file(self, rel, size=0, mtime=DEFAULT_MTIME, mode=None, data=None):
        self._parent(rel)
        path = self.path(rel)
        with open(path, "wb") as f:
            if data is not None:
                f.write(data)
            else:
                f.truncate(size)  # sparse: a large size costs nothing
        os.utime(path, (mtime, mtime))
        if mode is not None:
            os.chmod(path, mode)
        return path

    def symlink(self, rel, target, mtime=DEFAULT_MTIME):
        self._parent(rel)
        path = self.path(rel)
        os.symlink(target, path)
        os.utime(path, (mtime, mtime), follow_symlinks=False)
        return path

    def fifo(self, rel, mtime=DEFAULT_MTIME):
        self._parent(rel)
        path = self.path(rel)
        os.mkfifo(path)
        os.utime(path, (mtime, mtime))
        return path

    def finish(self):
        """Sets the directories' times and modes, deepest first."""
        for rel in sorted(self._dir_times, key=lambda r: -r.count("/")):
            mtime, mode = self._dir_times[rel]
            os.utime(self.path(rel), (mtime, mtime))
            if mode is not None:
                os.chmod(self.path(rel), mode)
        return self

    def remove(self):
        # chmod first so a locked directory can go; rm copes with any depth.
        subprocess.run(["chmod", "-R", "u+rwx", self.root],
                       stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", self.root])


def files_in(root):
    """Every file of a tree, as paths relative to its root: what a deleting
    run left."""
    out = set()
    for top, _dirs, names in os.walk(root):
        for name in names:
            out.add(os.path.relpath(os.path.join(top, name), root))
    return out


def make_deep_chain(root, name, depth, leaf_files):
    """Builds root/name/name/.../name `depth` levels deep through directory
    descriptors, so no path text ever passes PATH_MAX. `leaf_files` maps a
    level (1 = the first directory) to a file name created at that level."""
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
                os.write(f, b"x" * level)
                os.close(f)
    finally:
        os.close(fd)


def copy_binary_for(binary, uid):
    """A copy of the binary that user `uid` can run, wherever the build is."""
    where = tempfile.mkdtemp(prefix="vesko-bin-")
    os.chmod(where, 0o755)
    copy = os.path.join(where, "vesko")
    shutil.copy2(binary, copy)
    os.chmod(copy, 0o755)
    return copy


# ---- The report a tree must produce -----------------------------------------

def attr_letters(st, name, upper):
    """The attribute text of a non-directory entry as the host maps it."""
    mode = st.st_mode
    letters = [" ",
               "r" if not mode & stat.S_IWUSR else " ",
               "h" if name.startswith(".") else " ",
               "s" if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)) else " ",
               "a" if stat.S_ISREG(mode) else " "]
    text = "".join(letters)
    return text.upper() if upper else text


def shown_name(name, upper=False):
    """A host name as the report shows it: as the host spells it, or in
    upper case with /U (a letter whose upper case is two letters stays)."""
    if not upper:
        return name
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in name)


def columns(text):
    """Display columns of a text: combining marks 0, East Asian wide 2."""
    import unicodedata
    width = 0
    for c in text:
        if unicodedata.category(c) in ("Mn", "Me", "Cf") and c != "\u00ad":
            continue
        width += 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1
    return width


def match_line(name, st, shown_dir, upper=False):
    """The full report line of an entry, laid out column by column from
    the entry's real status."""
    shown = shown_name(name, upper)
    line = " " * max(0, 12 - columns(shown)) + shown + " "
    if stat.S_ISDIR(st.st_mode):
        line += "   <DIR>      " if upper else "   <dir>      "
    else:
        line += str(st.st_size).rjust(8) + attr_letters(st, name, upper) + " "
    t = time.localtime(st.st_mtime)
    line += "%02d/%02d/%s %s:%02d" % (
        t.tm_mon, t.tm_mday, str(t.tm_year).rjust(4), str(t.tm_hour).rjust(5),
        t.tm_min)
    return line + "  " + shown_dir


def shown_dir_of(rel_dir, base="\\", upper=False):
    """The directory column for a host directory relative to the start: the
    typed start as typed (its drive letter in lower case), or in upper case
    with /U, the names below it as the host spells them."""
    typed = base[:1].lower() + base[1:] if base[1:2] == ":" else base
    return ((base.upper() if upper else typed)
            + "".join(shown_name(name, upper) + "\\" for name in rel_dir.split("/") if name))


def size_of(st):
    return 0 if stat.S_ISDIR(st.st_mode) else st.st_size


class Expected:
    """The matches a run must report: per directory column, its lines."""

    def __init__(self, start_host, base="\\", upper=False, names_only=False):
        self.start_host = start_host
        self.base = base
        self.upper = upper
        self.names_only = names_only
        self.by_dir = {}
        self.count = 0
        self.bytes = 0

    def add(self, *rels):
        """Entries by path relative to the start directory ("a/.." too)."""
        for rel in rels:
            rel_dir, name = os.path.split(rel)
            st = os.lstat(os.path.join(self.start_host, rel))
            shown = shown_dir_of(rel_dir, self.base, self.upper)
            if self.names_only:
                line = shown + shown_name(name, self.upper)
            else:
                line = match_line(name, st, shown, self.upper)
            self.by_dir.setdefault(shown, []).append(line)
            self.count += 1
            self.bytes += size_of(st)
        return self

    def start(self):
        return shown_dir_of("", self.base, self.upper)

    def lines(self):
        return [line for lines in self.by_dir.values() for line in lines]

    def summary(self):
        return "%s file(s) found occupying %s byte(s)" % (
            format(self.count, ","), format(self.bytes, ","))


def report_lines(data):
    """The report's lines; every line must end in CR LF."""
    assert data.endswith(b"\r\n"), "report does not end in CR LF: %r" % data[-40:]
    assert data.count(b"\n") == data.count(b"\r\n"), "a line ends without CR"
    assert data.count(b"\r") == data.count(b"\r\n"), "a stray CR in the report"
    return data[:-2].decode("latin-1").split("\r\n")


def split_report(data, header_count):
    """(headers, match lines, summary) of a complete report whose header
    block holds `header_count` lines before its empty line."""
    lines = report_lines(data)
    assert len(lines) >= header_count + 3, lines
    headers = lines[:header_count]
    if header_count:
        assert lines[header_count] == "", lines
        body = lines[header_count + 1:]
    else:
        body = lines
    assert body[-2] == "", "no empty line before the summary: %r" % body[-3:]
    return headers, body[:-2], body[-1]


def dir_column(line, names_only=False):
    """The directory a report line belongs to."""
    if names_only:
        return line[:line.rindex("\\") + 1]
    return line.split(":", 1)[1][4:]


def walked_dirs(start_host, base="\\", upper=False):
    """Maps each directory column of a host tree to its subdirectories'
    columns, as the walk descends: real directories only (a link is not
    walked), no name beginning with a dot, none that cannot be listed."""
    tree = {}
    pending = [""]
    while pending:
        rel = pending.pop()
        children = []
        try:
            with os.scandir(os.path.join(start_host, rel)) as it:
                for entry in it:
                    if entry.name.startswith("."):
                        continue
                    if entry.is_dir(follow_symlinks=False):
                        child = os.path.join(rel, entry.name)
                        children.append(shown_dir_of(child, base, upper))
                        pending.append(child)
        except PermissionError:
            pass
        tree[shown_dir_of(rel, base, upper)] = children
    return tree


def check_walk_order(actual, expected):
    """Checks the match lines `actual` against `expected` (an Expected) as a
    depth-first walk that reports every directory's subdirectories before the
    directory itself. The order of siblings, and of entries within one
    directory, is the directory's own and not checked."""
    names_only = expected.names_only
    tree_dirs = walked_dirs(expected.start_host, expected.base, expected.upper)
    subtree = {}

    def collect(d):
        if d not in subtree:
            s = {d}
            for c in tree_dirs.get(d, []):
                s |= collect(c)
            subtree[d] = s
        return subtree[d]

    pos = 0
    listing = "\n".join(actual)

    def walk(d):
        nonlocal pos
        remaining = list(tree_dirs.get(d, []))
        while pos < len(actual):
            column = dir_column(actual[pos], names_only)
            child = next((c for c in remaining if column in collect(c)), None)
            if child is None:
                break
            remaining.remove(child)
            walk(child)
        own = expected.by_dir.get(d, [])
        got = actual[pos:pos + len(own)]
        assert sorted(got) == sorted(own), (
            "lines of %s at position %d:\n  expected (any order): %r\n"
            "  got: %r\nwhole listing:\n%s" % (d, pos, own, got, listing))
        pos += len(own)

    walk(expected.start())
    assert pos == len(actual), (
        "unexpected lines from position %d:\n%s\nwhole listing:\n%s"
        % (pos, "\n".join(actual[pos:]), listing))
