"""A tree that changes while it is walked: files and folders vanish and
appear under the walker. Every run ends normally and lists only entries that
existed, each once, and its summary counts what it listed; deleting in such a
tree removes exactly the files it listed and no other."""

import fcntl
import os
import random
import shutil
import subprocess
import threading
import time

import pytest

import faultlib
import pytest_shared

DIRS = 20
FILES = 400
RUNS = 6


class Churn(threading.Thread):
    """Removes and adds files and whole folders until stopped, never reusing
    a name, and remembers every path that ever existed."""

    def __init__(self, root):
        super().__init__(daemon=True)
        self.root = root
        self.ever = set()     # every .txt path that ever existed
        self.alive = set()    # the .txt paths the churn has not removed
        self.lock = threading.Lock()
        self.live = []
        self.serial = 0
        self.halt = threading.Event()
        self.steps = 0
        self.rng = random.Random(7)
        for _ in range(DIRS):
            self.new_dir(FILES)
        # Folders that change but are never removed.
        self.stable = [os.path.join(root, "p%02d" % i) for i in range(5)]
        for folder in self.stable:
            os.mkdir(folder)
            for _ in range(50):
                self.add_file(folder)

    def name(self, stem, ext):
        self.serial += 1
        return "%s%06d%s" % (stem, self.serial, ext)

    def add_file(self, folder):
        path = os.path.join(folder, self.name("f", ".txt"))
        rel = os.path.relpath(path, self.root)
        with self.lock:
            self.ever.add(rel)
            self.alive.add(rel)
        open(path, "w").close()

    def new_dir(self, files):
        folder = os.path.join(self.root, self.name("d", ""))
        sub = os.path.join(folder, self.name("s", ""))
        os.makedirs(sub)
        self.live.append(folder)
        for i in range(files):
            self.add_file(sub if i % 4 == 0 else folder)

    def step(self):
        choice = self.rng.random()
        folder = self.rng.choice(self.live + self.stable)
        if choice < 0.05 and folder in self.live and len(self.live) > 2:
            self.live.remove(folder)
            top = os.path.basename(folder)
            with self.lock:
                self.alive = {p for p in self.alive if not p.startswith(top + os.sep)}
            shutil.rmtree(folder, ignore_errors=True)
            self.new_dir(50)
        elif choice < 0.5:
            try:
                victims = [n for n in os.listdir(folder) if n.endswith(".txt")]
                if victims:
                    victim = os.path.join(folder, self.rng.choice(victims))
                    with self.lock:
                        self.alive.discard(os.path.relpath(victim, self.root))
                    os.unlink(victim)
            except FileNotFoundError:
                pass
        else:
            self.add_file(folder)

    def run(self):
        while not self.halt.is_set():
            self.step()
            self.steps += 1


@pytest.fixture
def changing(scratch):
    """The tree, changed only when the test says so (Churn.step)."""
    root = os.path.join(scratch, "c")
    os.mkdir(root)
    return Churn(root)


@pytest.fixture
def churn(changing):
    """The tree, changed by a thread all along."""
    changing.start()
    yield changing
    changing.halt.set()
    changing.join()


STEPS_PER_READ = 3


def run_changing(vesko, tree, args, scratch):
    """Runs the program while the test changes the tree, a few steps for
    every piece of the report it reads. The program waits on the full pipe
    whenever the test falls behind, so the changes keep pace with the walk
    however loaded the machine is. Returns the run and the number of steps
    taken while the walk was surely still going on."""
    # What the program can have written beyond what the test has read:
    # the pipe, made as small as it goes before the program starts, and
    # more than its own buffer.
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    ahead = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ) + 4096
    with open(os.path.join(scratch, "stderr"), "w+b") as err, os.fdopen(read_end, "rb") as report:
        proc = subprocess.Popen([vesko] + args, env=faultlib.make_env(tree.root), cwd=tree.root,
                                stdin=subprocess.DEVNULL, stdout=write_end, stderr=err,
                                start_new_session=True)
        os.close(write_end)
        out = bytearray()
        reads = []  # the bytes read so far, at each read
        while True:
            chunk = report.read1(1024)
            if not chunk:
                break
            out += chunk
            reads.append(len(out))
            for _ in range(STEPS_PER_READ):
                tree.step()
        status = proc.wait(timeout=60)
        err.seek(0)
        run = pytest_shared.PlainRun(status, bytes(out), err.read())
    during = STEPS_PER_READ * sum(1 for read in reads if read + ahead < len(out))
    return run, during


@pytest.mark.parametrize("form", [["/N"], []], ids=["names-only", "full-lines"])
def test_walk_of_a_changing_tree(vesko, changing, scratch, form):
    for _ in range(RUNS):
        run, during = run_changing(vesko, changing, ["*.txt"] + form, scratch)
        assert during > 10, "the tree hardly changed during the run"
        assert run.exit_status == 0, run.stderr
        ever = {faultlib.dos_path(p.encode()).lower() for p in changing.ever}
        listed = listed_paths(run.stdout, bool(form))
        assert listed, "nothing listed"
        assert len(listed) == len(set(listed)), "an entry was listed twice"
        invented = [p for p in listed if p.lower() not in ever]
        assert not invented, "listed what never existed: %r" % invented[:5]
        assert faultlib.summary_of(run.stdout) == (len(listed), 0)
        # Folders that vanished were not there to search: nothing was left unread.
        assert b"Not searched" not in run.stderr, run.stderr.decode("utf-8", "replace")


def listed_paths(report, names_only):
    lines = faultlib.names_only(report)
    if names_only:
        return lines
    # A full line: the name right-aligned in 12, then at column 49 the folder.
    return [line[49 - 1:] + line[:12].strip() for line in lines]


def test_delete_in_a_changing_tree_removes_exactly_what_it_listed(vesko, churn):
    # The doomed .del files are the program's alone, in folders whose .txt
    # files keep changing around them.
    doomed = set()
    for folder in churn.stable:
        for n in range(40):
            rel = os.path.join(os.path.basename(folder), "x%03d.del" % n)
            open(os.path.join(churn.root, rel), "w").close()
            doomed.add(rel)
    run = faultlib.run_plain(vesko, ["*.del", "/DY", "/N"], churn.root)
    assert run.exit_status == 0, run.stderr
    churn.halt.set()
    churn.join()
    listed = {p.lower() for p in faultlib.names_only(run.stdout)}
    gone = {faultlib.dos_path(rel.encode()).lower() for rel in doomed
            if not os.path.exists(os.path.join(churn.root, rel))}
    assert gone == listed and len(gone) == len(doomed), "deleted %d files, listed %d" % (len(gone), len(listed))
    assert faultlib.summary_of(run.stdout) == (len(listed), 0)
    assert b"Not searched" not in run.stderr, run.stderr.decode("utf-8", "replace")
    # No other file went: every .txt file the churn left is still there.
    present = {os.path.relpath(os.path.join(d, f), churn.root)
               for d, _, files in os.walk(churn.root) for f in files if f.endswith(".txt")}
    assert present == churn.alive


QUESTION = "(Y/N/Esc)?"


def test_a_folder_that_vanishes_before_the_walk_enters_it_is_not_unreadable(job, scratch):
    # Two folders under the root; the walk waits at a question (/CD) in the
    # first one's matches, after the root was listed, and the second one
    # goes meanwhile. (/B would not wait: the report is in a file.)
    root = os.path.join(scratch, "c")
    for name in ("a", "b"):
        os.makedirs(os.path.join(root, name, "inner"))
        for i in range(30):
            open(os.path.join(root, name, "%s%02d.txt" % (name, i)), "w").close()
        open(os.path.join(root, name, "inner", name + "-inner.txt"), "w").close()
    first, second = [n for n in os.listdir(root) if n in ("a", "b")]  # the order the walk takes them
    report = os.path.join(scratch, "report")
    run = faultlib.answering(job(["*.txt", "/CD", "/N"], root, report))
    run.wait_text(QUESTION)
    shutil.rmtree(os.path.join(root, second))
    questions = 1
    run.send(b"n")
    deadline = time.monotonic() + 20
    while run.event("exit") is None and run.event("signal") is None:
        assert time.monotonic() < deadline, "the run did not end; screen:\n" + run.text()
        if run.raw.count(QUESTION.encode()) > questions:
            questions += 1
            run.send(b"n")
        run.pump(0.05)
    assert run.ended() == ("exit", 0)

    def take(data):
        run.raw += data
        run.stream.feed(data)
    pytest_shared.read_to_hangup(run.child.child_fd, take, 10)  # the line after the summary included
    with open(report, "rb") as f:
        listed = faultlib.names_only(f.read())
    assert len(listed) == 31 and all(line.startswith(b"\\" + first.encode()) for line in listed), listed
    assert "Not searched" not in run.text(), "a folder that vanished counted as unreadable:\n" + run.text()
