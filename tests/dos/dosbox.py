"""Runs VESKO.COM in DOSBox: fixture drives on disk, one batch file that runs
a table of invocations in a single start of the emulator, and the reading
back of what each invocation left: its report, its exit code and its text
screen as SCRDUMP.COM saved it (character and attribute bytes, cursor shape
and position)."""

import calendar
import os
import shutil
import subprocess

DOSBOX_TIMEOUT = 120

# Host times are shown in local time by the emulator and by the Linux
# build: both run in this zone.
TZ = "UTC"


def stamp(year, month, day, hour, minute):
    return calendar.timegm((year, month, day, hour, minute, 0, 0, 0, 0))


def exe_with(marker):
    """An executable's first bytes with a marker at offset 30."""
    head = b"MZ" + bytes(28) + marker
    return head + bytes(512 - len(head))


def build_tree(root, files, dir_time):
    """Files given as path -> (content or size, mtime); directories, the
    root included, get `dir_time` once everything is in place. A size above
    1 MB is made sparse."""
    for path, (body, mtime) in files.items():
        full = os.path.join(root, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            if isinstance(body, bytes):
                f.write(body)
            elif body > 1 << 20:
                f.truncate(body)
            else:
                f.write(b"x" * body)
        os.utime(full, (mtime, mtime))
    for here, dirs, _ in os.walk(root, topdown=False):
        for d in dirs:
            os.utime(os.path.join(here, d), (dir_time, dir_time))
    os.utime(root, (dir_time, dir_time))


class Case:
    """One invocation: its key (the base of its output files, at most 8
    characters), the command tail, batch lines before and after it, and
    whether its report is redirected to a file."""

    def __init__(self, key, args, before=("C:", "CD \\"), after=(), redirect=True):
        assert len(key) <= 8
        self.key, self.args, self.before, self.after, self.redirect = key, args, before, after, redirect


def errorlevel_batch():
    """EL.BAT FILE: writes E<n> to FILE, n the exit code of the program run
    last. IF ERRORLEVEL n holds for every n up to the code, so the last SET
    that runs names it."""
    lines = ["@ECHO OFF", "SET EL=0"]
    lines += ["IF ERRORLEVEL %d SET EL=%d" % (n, n) for n in range(1, 256)]
    lines += ["ECHO E%EL%>%1", "SET EL="]
    return lines


# The cursor shape set before the table runs (a block), so that a run that
# gives back the usual shape instead of the one it found is seen.
USER_CURSOR = 0x000E


def run_batch(cases):
    lines = ["@ECHO OFF", "C:", "CD \\", "D:\\SCRDUMP.COM D:\\OUT\\START.SCR %04X" % USER_CURSOR]
    for case in cases:
        lines.append("REM " + case.key)
        lines += list(case.before)
        command = "D:\\VESKO.COM" + (" " + case.args if case.args else "")
        if case.redirect:
            command += " > D:\\OUT\\%s.RPT" % case.key
        lines.append(command)
        lines.append("CALL D:\\EL.BAT D:\\OUT\\%s.EL" % case.key)
        lines.append("D:\\SCRDUMP.COM D:\\OUT\\%s.SCR" % case.key)
        lines += list(case.after)
    return lines


def write_dos_text(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def dosbox_conf(mounts):
    """Headless, silent and as fast as the host allows; the autoexec mounts
    the drives, runs the table and leaves."""
    autoexec = ["@ECHO OFF"]
    for letter, host, kind in mounts:
        if kind == "floppy-image":  # a FAT file system of the emulator's own, on a disk image
            autoexec.append("IMGMOUNT %s %s -t floppy" % (letter, host))
        else:
            autoexec.append("MOUNT %s %s%s" % (letter, host, " -t " + kind if kind else ""))
    autoexec += ["CALL D:\\RUN.BAT", "EXIT"]
    return "\n".join([
        "[sdl]", "output=surface", "fullscreen=false",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off",
        "[midi]", "mpu401=none",
        "[cpu]", "cycles=max",
        "[dos]", "keyboardlayout=none",
        "[autoexec]"] + autoexec) + "\n"


class Screen:
    """A text screen of 25 rows as SCRDUMP.COM saved it: 80 columns, or 40
    (the first half of what it saved: page 0 of a 40-column mode)."""

    ROWS = 25

    def __init__(self, data, columns=80):
        assert len(data) == 80 * self.ROWS * 2 + 4, len(data)
        self.COLUMNS = columns
        self.cells = data[:columns * self.ROWS * 2]
        self.shape = data[-4] | data[-3] << 8
        self.cursor_row, self.cursor_column = data[-1], data[-2]

    def text(self, row):
        """Row `row` (0 for the top) without trailing blanks."""
        at = row * self.COLUMNS * 2
        return self.cells[at:at + self.COLUMNS * 2:2].decode("cp437").rstrip()

    def lines(self):
        return [self.text(row) for row in range(self.ROWS)]

    def attributes(self, row, column, length):
        at = (row * self.COLUMNS + column) * 2 + 1
        return set(self.cells[at:at + length * 2:2])

    def attributes_of(self, row, text):
        """The attributes of the first place `text` stands in a row."""
        column = self.text(row).find(text)
        assert column >= 0, "%r not in row %d: %r" % (text, row, self.text(row))
        return self.attributes(row, column, len(text))

    def dump(self):
        return "\n".join("%2d|%s" % (row, line) for row, line in enumerate(self.lines()))


class DosRun:
    """The outputs of one start of the emulator, by case key."""

    def __init__(self, out_dir, log):
        self.out_dir = out_dir
        self.log = log

    def _read(self, name):
        path = os.path.join(self.out_dir, name)
        if not os.path.exists(path):
            raise AssertionError("DOSBox left no %s; its log:\n%s" % (name, self.log))
        with open(path, "rb") as f:
            return f.read()

    def report(self, key, name=None):
        """The report as text, each line checked to end in CR LF."""
        data = self._read(name or key + ".RPT")
        if not data:
            return ""
        assert data.endswith(b"\r\n"), data[-20:]
        assert b"\n" not in data.replace(b"\r\n", b""), "a line end without CR"
        return data.decode("cp437").replace("\r\n", "\n")

    def code(self, key):
        text = self._read(key + ".EL").decode("ascii").strip()
        assert text.startswith("E"), text
        return int(text[1:])

    def screen(self, key, columns=80):
        return Screen(self._read(key + ".SCR"), columns)

    def text_file(self, name):
        return self._read(name).decode("cp437")

    def text_file_at(self, path):
        """A file the emulator left on one of the fixture drives."""
        with open(path, "rb") as f:
            return f.read().decode("cp437")


# Two programs of one call each, for a case's batch lines: the video BIOS
# set to 40 by 25 colour text (mov ax,0001h; int 10h; ret) and back to 80
# by 25 (ax 0003h).
VIDEO_MODES = {"MODE40.COM": bytes([0xB8, 0x01, 0x00, 0xCD, 0x10, 0xC3]),
               "MODE80.COM": bytes([0xB8, 0x03, 0x00, 0xCD, 0x10, 0xC3])}


def run_dosbox(work, mounts, cases, com, scrdump, helpers=()):
    """Lays out drive D: (the programs, the batch files, OUT for the
    results; `helpers`, more programs; the VIDEO_MODES), runs the emulator
    once and returns what it left."""
    drive_d = os.path.join(work, "d")
    out_dir = os.path.join(drive_d, "OUT")
    home = os.path.join(work, "home")
    os.makedirs(out_dir)
    os.makedirs(home)
    shutil.copy(com, os.path.join(drive_d, "VESKO.COM"))
    shutil.copy(scrdump, os.path.join(drive_d, "SCRDUMP.COM"))
    for helper in helpers:
        shutil.copy(helper, os.path.join(drive_d, os.path.basename(helper)))
    for name, code in VIDEO_MODES.items():
        with open(os.path.join(drive_d, name), "wb") as f:
            f.write(code)
    write_dos_text(os.path.join(drive_d, "EL.BAT"), errorlevel_batch())
    write_dos_text(os.path.join(drive_d, "RUN.BAT"), run_batch(cases))
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(dosbox_conf([("D", drive_d, None)] + list(mounts)))
    env = dict(os.environ)
    env.update(HOME=home, TZ=TZ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    try:
        done = subprocess.run(["dosbox", "-conf", conf], cwd=work, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DOSBOX_TIMEOUT)
    except subprocess.TimeoutExpired as e:
        raise AssertionError("DOSBox did not finish within %ss; its log:\n%s"
                             % (DOSBOX_TIMEOUT, (e.output or b"").decode(errors="replace")))
    log = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        raise AssertionError("DOSBox ended with %d; its log:\n%s" % (done.returncode, log))
    return DosRun(out_dir, log)
