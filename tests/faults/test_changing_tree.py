"""A tree that changes while it is walked: files and folders vanish and
appear under the walker. Every run ends normally and lists only entries that
existed, each once, and its summary counts what it listed."""

import os
import random
import shutil
import threading

import pytest

import faultlib

DIRS = 20
FILES = 400
RUNS = 6


class Churn(threading.Thread):
    """Removes and adds files and whole folders until stopped, never reusing
    a name, and remembers every path that ever existed."""

    def __init__(self, root):
        super().__init__(daemon=True)
        self.root = root
        self.ever = set()
        self.lock = threading.Lock()
        self.live = []
        self.serial = 0
        self.halt = threading.Event()
        self.steps = 0
        self.rng = random.Random(7)
        for _ in range(DIRS):
            self.new_dir(FILES)

    def name(self, stem, ext):
        self.serial += 1
        return "%s%06d%s" % (stem, self.serial, ext)

    def add_file(self, folder):
        path = os.path.join(folder, self.name("f", ".txt"))
        with self.lock:
            self.ever.add(os.path.relpath(path, self.root))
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
        folder = self.rng.choice(self.live)
        if choice < 0.05 and len(self.live) > 2:
            self.live.remove(folder)
            shutil.rmtree(folder, ignore_errors=True)
            self.new_dir(50)
        elif choice < 0.5:
            try:
                victims = [n for n in os.listdir(folder) if n.endswith(".txt")]
                if victims:
                    os.unlink(os.path.join(folder, self.rng.choice(victims)))
            except FileNotFoundError:
                pass
        else:
            self.add_file(folder)

    def run(self):
        while not self.halt.is_set():
            self.step()
            self.steps += 1


@pytest.fixture
def churn(scratch):
    root = os.path.join(scratch, "c")
    os.mkdir(root)
    c = Churn(root)
    c.start()
    yield c
    c.halt.set()
    c.join()


@pytest.mark.parametrize("form", [["/N"], []], ids=["names-only", "full-lines"])
def test_walk_of_a_changing_tree(vesko, churn, form):
    for _ in range(RUNS):
        before = churn.steps
        run = faultlib.run_plain(vesko, ["*.txt"] + form, churn.root)
        assert churn.steps > before + 10, "the tree hardly changed during the run"
        assert run.exit_status == 0, run.stderr
        with churn.lock:
            ever = {faultlib.dos_path(p.encode()).lower() for p in churn.ever}
        listed = listed_paths(run.stdout, bool(form))
        assert listed, "nothing listed"
        assert len(listed) == len(set(listed)), "an entry was listed twice"
        invented = [p for p in listed if p.lower() not in ever]
        assert not invented, "listed what never existed: %r" % invented[:5]
        assert faultlib.summary_of(run.stdout) == (len(listed), 0)


def listed_paths(report, names_only):
    lines = faultlib.names_only(report)
    if names_only:
        return lines
    # A full line: the name right-aligned in 12, then at column 49 the folder.
    return [line[49 - 1:] + line[:12].strip() for line in lines]
