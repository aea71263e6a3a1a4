"""The vesko shell functions of bash, zsh and fish, used as a user would: an
interactive shell in a pseudo-terminal sources the function, runs the real
program on a fixture tree and answers its questions; afterwards the shell
is asked where it stands and how it expands wildcards."""

import os
import re
import shutil
import tempfile
import time

import pytest

import pytest_shared
from conftest import REPO
from shells import SHELLS, ShellSession, plain_text

SHELL_NAMES = ["bash", "zsh", "fish"]
FUNCTION_FILE = {name: os.path.join(REPO, "shell", "vesko." + name) for name in SHELL_NAMES}
ESC = "\x1b"
# Where the first match lies; blanks at both ends must survive the trip
# through the file and the shell's cd.
DEEP = os.path.join("deep", " sub  dir ")


class Place:
    """A fixture tree (drive C:), a private TMPDIR and HOME, and a bin
    folder that holds nothing but `vesko`."""

    def __init__(self, vesko_bin):
        self.base = os.path.realpath(tempfile.mkdtemp(prefix="vesko-sh-", dir="/tmp"))
        self.root = os.path.join(self.base, "c")
        self.tmp = os.path.join(self.base, "tmp")
        self.home = os.path.join(self.base, "home")
        self.bin = os.path.join(self.base, "bin")
        for d in (self.tmp, self.home, self.bin, os.path.join(self.root, DEEP)):
            os.makedirs(d)
        # The walk descends before it lists, so DEEP/x.c is the first match
        # and here.c, in the starting directory, the last.
        for rel in ("here.c", os.path.join(DEEP, "x.c"), "deep/notes.txt"):
            with open(os.path.join(self.root, rel), "w") as f:
                f.write("x\n")
        os.symlink(vesko_bin, os.path.join(self.bin, "vesko"))
        self.vesko_bin = vesko_bin

    def env(self, lookup):
        """The shell's environment; the program is found by `lookup`:
        "path" (on PATH) or "variable" (VESKO_BIN, and not on PATH)."""
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "TMPDIR": self.tmp,
            "TERM": "xterm",
            "LANG": "C.UTF-8",
            "TZ": "UTC",
            "VESKO_DRIVES": "C=%s" % self.root,
        }
        if lookup == "path":
            env["PATH"] = self.bin + ":" + env["PATH"]
        else:
            env["VESKO_BIN"] = self.vesko_bin
        return env

    def leftovers(self):
        """Files the function left in TMPDIR (fish keeps its own folder there)."""
        return [f for f in os.listdir(self.tmp) if not f.startswith("fish.")]

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


@pytest.fixture
def place(vesko_bin):
    p = Place(vesko_bin)
    yield p
    p.remove()


@pytest.fixture
def shell(place):
    """shell(name, lookup="path") starts that shell in the tree's root with
    the vesko function loaded."""
    sessions = []

    def start(name, lookup="path"):
        session = ShellSession(name, place.env(lookup), place.root)
        sessions.append(session)
        session.run("source " + FUNCTION_FILE[name])
        assert session.last_status == 0
        return session

    yield start
    for session in sessions:
        session.close()


def answer_question(session, command, key):
    """Types `command`, waits for vesko's change-of-directory question,
    presses `key` and returns the output once the shell prompts again."""
    session.start(command)
    seen = session.wait_for_program(rb"CHANGE TO DIR")
    session.send(key)
    seen += session.wait_prompt()
    return plain_text(seen) + session.finish()


@pytest.mark.parametrize("name", SHELL_NAMES)
@pytest.mark.parametrize("lookup", ["path", "variable"])
def test_yes_at_the_question_leaves_the_shell_in_the_matchs_directory(shell, place, name, lookup):
    sh = shell(name, lookup)
    answer_question(sh, "vesko /cd '*.c'", "y")
    assert sh.last_status == 0
    assert sh.value("$PWD") == os.path.join(place.root, DEEP)
    assert place.leftovers() == []


@pytest.mark.parametrize("name", SHELL_NAMES)
def test_change_to_first_match_after_the_summary(shell, place, name):
    sh = shell(name, "variable")
    out = sh.run("vesko /c1 '*.c'")
    assert "2 file(s) found occupying 4 byte(s)" in out
    assert sh.last_status == 0
    assert sh.value("$PWD") == os.path.join(place.root, DEEP)
    assert place.leftovers() == []


@pytest.mark.parametrize("name", SHELL_NAMES)
def test_no_at_the_question_and_no_match_leave_the_shell_where_it_was(shell, place, name):
    sh = shell(name)
    answer_question(sh, "vesko /cd '*.txt'", "n")
    assert sh.last_status == 0
    out = sh.run("vesko /c1 '*.none'")
    assert "0 file(s) found occupying 0 byte(s)" in out
    assert sh.value("$PWD") == place.root
    assert place.leftovers() == []


@pytest.mark.parametrize("name", SHELL_NAMES)
def test_unquoted_wildcards_reach_vesko_and_globbing_comes_back(shell, place, name):
    # here.c in the working directory would be what an expanding shell
    # passes instead of the pattern.
    sh = shell(name)
    out = answer_question(sh, "vesko /cd *.c", ESC)
    assert "Searching for *.c in all subdirectories" in out
    assert "here.c in all" not in out
    assert sh.last_status == 0
    assert sh.value("$PWD") == place.root
    assert sh.expand("*.c") == "here.c"


@pytest.mark.parametrize("name", SHELL_NAMES)
def test_exit_code_of_the_program_is_the_commands(shell, place, name):
    sh = shell(name)
    out = sh.run("vesko /x")
    assert "Invalid Option : /X" in out
    assert sh.last_status == 1
    assert place.leftovers() == []


@pytest.mark.parametrize("name, user_trap", [
    ("bash", False), ("bash", True), ("zsh", False), ("zsh", True), ("fish", False)])
def test_ctrl_c_cleans_up_and_keeps_the_shell_as_it_was(shell, place, name, user_trap):
    # The user's own trap would keep the function running by itself, so
    # the clean-up is also tried without one.
    sh = shell(name)
    if user_trap:
        sh.run("trap 'echo user-trap' INT")
    sh.start("vesko /cd *.c")
    sh.wait_for_program(rb"CHANGE TO DIR")
    sh.interrupt()
    sh.wait_prompt()
    sh.finish()
    assert sh.last_status == 130
    assert sh.value("$PWD") == place.root
    assert place.leftovers() == []
    assert sh.expand("*.c") == "here.c"
    traps = sh.run("trap")
    assert ("echo user-trap" in traps) == user_trap, traps


def test_bash_leaves_the_users_own_noglob_on(shell, place):
    sh = shell("bash")
    sh.run("set -f")
    out = answer_question(sh, "vesko /cd *.c", ESC)
    assert "Searching for *.c in all subdirectories" in out
    assert "f" in sh.value("$-")
    assert sh.expand("*.c") == "*.c"


@pytest.mark.parametrize("command", [
    "vesko /n *.c | cat",       # the function runs in a subshell
    "vesko /n ${NO_SUCH?} *.c",  # an expansion error: nothing runs
])
def test_bash_globbing_comes_back_when_the_function_cannot_restore_it(shell, place, command):
    sh = shell("bash")
    sh.run(command)
    assert "f" not in sh.value("$-")
    assert sh.expand("*.c") == "here.c"


@pytest.mark.parametrize("command", [
    "vesko /n *.c",                 # the function runs in this shell
    "vesko /n *.c | cat",           # in the pipeline's subshell
    "vesko /n *.c | grep -v zz",
    "(vesko /n *.c)",               # in a subshell of its own
    "{ vesko /n *.c; } | cat",      # a group in a subshell
    "true && vesko /n *.c | cat",
    "vesko /n *.c; vesko /n *.c | cat",
])
def test_bash_globbing_is_back_for_the_rest_of_the_line(shell, place, command):
    sh = shell("bash")
    out = sh.run(command + '; echo VSK""EXP: *.c')
    assert "Searching for *.c in all subdirectories" in out
    assert "here.c in all" not in out
    assert re.findall(r"VSKEXP: (.*)", out)[-1].strip() == "here.c", out


def test_bash_globbing_is_back_after_ctrl_c_on_the_same_line(shell, place):
    sh = shell("bash")
    sh.start('vesko /cd *.c | cat; echo VSK""EXP: *.c')
    sh.wait_for_program(rb"CHANGE TO DIR")
    sh.interrupt()
    sh.wait_prompt()
    sh.finish()
    assert sh.expand("*.c") == "here.c"
    assert place.leftovers() == []


def test_bash_keeps_the_users_debug_trap_and_runs_it_meanwhile(shell, place):
    sh = shell("bash")
    sh.run("n=0; trap '((++n))' DEBUG")
    out = sh.run('n=0; vesko /n *.c | cat; echo VSK""EXP: *.c; echo "N=[$n]"')
    assert re.findall(r"VSKEXP: (.*)", out)[-1].strip() == "here.c", out
    # n=0, the alias's two commands, cat, echo, echo: one count each.
    assert re.findall(r"N=\[(\d+)\]", out)[-1] == "5", out
    assert sh.run("trap -p DEBUG").count("((++n))") >= 1
    assert "__vesko" not in sh.run("trap -p DEBUG")


# ---- Stops: Ctrl-Z at a question or at the pause, then fg or a kill --------------

KILL_STOPPED = {
    "bash": "kill %1; wait",
    "zsh": "kill %1; wait",
    "fish": "kill -TERM (jobs -p); kill -CONT (jobs -p); wait",
}


def stop_at(session, command, shown):
    """Types `command`, waits for `shown`, and stops the run with Ctrl-Z;
    returns the output up to the shell's prompt."""
    session.sendline(command)
    seen = session.wait_for(re.escape(shown.encode()))
    session.send("\x1a")
    seen += session.wait_prompt()
    return plain_text(seen)


def assert_fresh_line(out, shown):
    # The job-control message starts a line of its own, not the question's.
    line = [line for line in out.split("\n") if shown in line][-1]
    assert line.rstrip().endswith(shown.rstrip()), out


@pytest.mark.parametrize("name", SHELL_NAMES)
@pytest.mark.parametrize("end", ["yes", "esc", "kill"])
def test_stop_and_fg_at_the_question(shell, place, name, end):
    sh = shell(name)
    out = stop_at(sh, "vesko /cd '*.c'", "(Y/N/Esc)? ")
    assert_fresh_line(out, "CHANGE TO DIR (Y/N/Esc)?")
    assert sh.value("$PWD") == place.root
    if end == "kill":
        sh.run(KILL_STOPPED[name])
        sh.run("true")
        assert sh.value("$PWD") == place.root
    else:
        sh.sendline("fg")
        sh.wait_for(rb"\(Y/N/Esc\)\? ")
        sh.send("y" if end == "yes" else ESC)
        sh.wait_prompt()
        sh.finish()
        expected = os.path.join(place.root, DEEP) if end == "yes" else place.root
        assert sh.value("$PWD") == expected
    assert place.leftovers() == []
    assert sh.expand("*.c") == ("x.c" if end == "yes" else "here.c")


@pytest.mark.parametrize("name", SHELL_NAMES)
def test_stop_and_fg_at_the_pause_keeps_the_change_to_the_first_match(shell, place, name):
    for i in range(40):
        with open(os.path.join(place.root, "deep", "m%02d.c" % i), "w") as f:
            f.write("x\n")
    sh = shell(name)
    stop_at(sh, "vesko /c1 /b /n '*.c'", "Pause / Esc quits")
    sh.sendline("fg")
    sh.wait_for(rb"Pause / Esc quits")
    sh.send(" ")
    sh.wait_prompt()
    sh.finish()
    assert sh.value("$PWD") == os.path.join(place.root, DEEP)
    assert place.leftovers() == []


# ---- Assignments in front: the caller's environment reaches the program --------

@pytest.mark.parametrize("name", SHELL_NAMES)
@pytest.mark.parametrize("tail", ["", " | cat"], ids=["alone", "piped"])
def test_assignments_in_front_reach_the_program(shell, place, name, tail):
    other = os.path.join(place.base, "other")
    os.makedirs(os.path.join(other, "sub"))
    with open(os.path.join(other, "sub", "only.c"), "w") as f:
        f.write("x\n")
    sh = shell(name)
    # The drive map in front: the other tree is searched, not the shell's.
    out = sh.run("VESKO_DRIVES=C=%s vesko /n '*.c'%s" % (other, tail))
    assert "\\sub\\only.c" in out and "1 file(s) found" in out, out
    assert "here.c" not in out, out
    assert sh.value("$VESKO_DRIVES") == "C=%s" % place.root  # for that command alone

    def raw_of(line):
        sh.start(line)
        raw = sh.wait_prompt()
        sh.finish()
        return raw

    # Colours and the terminal's kind, with the same command as a control.
    assert b"\x1b[93m" in raw_of("vesko /n '*.none'")
    assert b"\x1b[93m" not in raw_of("NO_COLOR=1 vesko /n '*.none'")
    dumb = raw_of("TERM=dumb vesko /n '*.none'")
    assert b"VESKO  Ver." in dumb and b"\x1b[93m" not in dumb and b"\x1b[?25l" not in dumb, dumb


# ---- A pager quit early: back at the prompt at once ---------------------------

# The suite quits less a few times a shell; VESKO_PAGER_RUNS=20 makes the
# measured run, which reports each time (pytest -s); how long it takes is
# for the reader to judge, a figure and not a check.
PAGER_RUNS = int(os.environ.get("VESKO_PAGER_RUNS", "2"))


def vesko_processes(session_leader):
    """vesko processes of the shell's session (none of other tests')."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % pid) as f:
                comm, rest = f.read().split(" (", 1)[1].rsplit(")", 1)
        except (OSError, IndexError, ValueError):
            continue
        fields = rest.split()
        if comm == "vesko" and int(fields[3]) == session_leader and fields[0] != "Z":
            found.append(int(pid))
    return found


@pytest.mark.parametrize("name", SHELL_NAMES)
@pytest.mark.parametrize("count", [200, 3000], ids=["report-fits-the-pipe", "more-than-the-pipe"])
def test_quitting_less_after_the_first_page_returns_to_the_prompt(shell, place, name, count):
    # A report that fits the pipe is written whole while less shows its
    # first page: the run ends then, without waiting for less. A longer
    # one is still being written when less goes.
    for i in range(count):
        d = os.path.join(place.root, "many", "d%02d" % (i % 30))
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, "h%04d.h" % i), "w").close()
    sh = shell(name)
    times = []
    for _ in range(PAGER_RUNS):
        # The typed line shows VSK''LESS and VSK""BACK; only less and echo
        # print them whole.
        sh.start("vesko /n '*.h' | less '-PsVSK''LESS'; echo VSK\"\"BACK")
        sh.wait_for_program(rb"VSKLESS")
        if count == 200:
            deadline = time.monotonic() + 10
            while vesko_processes(sh.child.pid):
                assert time.monotonic() < deadline, "the run waits for the pager"
                time.sleep(0.02)
        start = time.monotonic()
        sh.send("q")
        sh.wait_for(rb"VSKBACK")
        sh.wait_prompt()
        times.append(time.monotonic() - start)
        assert vesko_processes(sh.child.pid) == []
        sh.finish()
    assert sh.value("$PWD") == place.root
    assert place.leftovers() == []
    if "VESKO_PAGER_RUNS" in os.environ:
        print("%s, %d matches: back at the prompt after %s s" % (
            name, count, " ".join("%.3f" % t for t in times)))


# ---- A hang-up: the terminal closed while a run goes on ----------------------

@pytest.mark.parametrize("name", SHELL_NAMES)
@pytest.mark.parametrize("when", ["at-the-question", "stopped"])
def test_a_hang_up_leaves_no_file(place, name, when):
    pane = pytest_shared.TmuxPane(SHELLS[name], place.env("path"), place.root)
    try:
        pane.send("source %s; echo VSK\"\"READY" % FUNCTION_FILE[name])
        pane.send("Enter", literal=False)
        pane.wait_for(lambda rows: "VSKREADY" in rows, "the function loaded")
        pane.send("vesko /cd '*.c'")
        pane.send("Enter", literal=False)
        pane.wait_for(lambda rows: any(r.endswith("CHANGE TO DIR (Y/N/Esc)?") for r in rows), "the question")
        if when == "stopped":
            pane.send("C-z", literal=False)
            pane.send("echo VSK\"\"STOPPED")
            pane.send("Enter", literal=False)
            pane.wait_for(lambda rows: "VSKSTOPPED" in rows, "the prompt after the stop")
        assert len(place.leftovers()) == 1  # the run's file, while it goes on
        pane.kill_session()
        pane.wait_session_gone()
        assert place.leftovers() == []
    finally:
        pane.close()
