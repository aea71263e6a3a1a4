"""Every system call of the POSIX backend failed on purpose, one kind at a
time: at its first call and at a call in the middle of the run, with and
without the read-ahead, for a listing, /DY and /L (and /K where a call
belongs to the probe). Each case is judged against the same run without the
fault:

- the run ends, by itself and within seconds: no crash, no hang, no
  sanitizer report, no thread of the read-ahead left running at the end;
- it ends as the table says: the same report ("same"), a report that lacks
  what could not be searched and says so on the screen ("skip": the lines
  it has are the reference's, in order, and "Not searched:" follows the
  summary), the runtime-error line with the failure's code as exit code
  ("error": the report whole up to that line, the host's words for the
  errno in it), or a refusal before any search ("refused": exit code 1,
  the reason on the screen, no report and no log);
- the terminal's modes are what they were and the cursor is shown;
- no file is deleted that was not shown, every "----> File Deleted" stands
  for a file gone, and a file that stays keeps its mode and attributes (or
  the error line says it could not be made read-only again).

VESKO_INJECT_GROUP selects the rows of one call (CTest runs one test a call).
"""

import errno
import os
import re
import tempfile

import pytest

import faultlib
import injection

MODES = {
    "list": ["C:\\*.txt"],
    "dy": ["C:\\*.txt", "/DY"],
    "log": ["C:\\*.txt", "/L"],
    "probe": ["C:\\*.txt", "/K"],
}
WALK = ("list", "dy", "log")


class Row:
    """One call of the table: `call` (a name the library knows) with its
    filter, the errors it is failed with, the modes whose runs make it, and
    how those runs may end (a set, or a set per mode). `also` adds rules
    that fail other calls in the same run ({nth} is this row's call)."""

    def __init__(self, call, errors, modes=WALK, ends=("same", "skip"), where="", points=("first", "mid"),
                 readahead=(True, False), tree="small", also="", group=None, code=None, why=""):
        self.call = call
        self.errors = errors
        self.modes = modes
        self.ends = ends
        self.where = where
        self.points = points
        self.readahead = readahead
        self.tree = tree
        self.also = also
        self.group = group or call
        self.code = code  # the exit code of an error that is not the errno's own
        self.why = why

    def allowed(self, mode):
        ends = self.ends.get(mode, ()) if isinstance(self.ends, dict) else self.ends
        return set(ends)

    def counted_class(self):
        """The class the library counts this call under."""
        return self.where[3:] if self.where.startswith("fd=") else "-"


# The table. Where a call takes a path or a descriptor, `where` narrows it
# to the calls it is about (fd=KIND, or ~TEXT in the path).
ROWS = [
    # The walk: directories opened, read, identified.
    Row("openat", ("EIO", "EACCES", "ENOMEM"),
        why="a directory opened the long way (the drive's root, a way back up): not searched, counted"),
    Row("openat2", ("EIO", "EACCES", "ENOMEM"),
        why="a subdirectory opened the short way, by the walk or a reader: the long way opens it again"),
    Row("getdents64", ("EIO", "ENOMEM", "EINTR"), where="fd=dir",
        why="a listing that fails half-way is read again the long way, or counted; EINTR is read on"),
    Row("fstat", ("EIO", "ENOMEM"), where="fd=dir",
        why="a directory's identity unknown: not entered, counted"),
    Row("fstatfs", ("EIO",), where="fd=dir", ends=("same",), points=("first",),
        why="the file system's kind unknown: its listings' identities are not trusted"),
    Row("readlink", ("EIO", "ENOMEM"), ends=("same",), points=("first",),
        why="a directory's canonical path unknown: the long way, which needs none"),
    Row("pthread_create", ("EAGAIN",), ends=("same",), readahead=(True,),
        why="fewer readers, or none: the walk reads by itself"),
    Row("fcntl", ("EMFILE",), where="fd=dir", ends=("same",), points=("first",), readahead=(True,),
        why="the read-ahead's own descriptor of the root: no read-ahead"),
    # Each match: its status and its DOS attributes.
    Row("fstatat", ("EIO", "EACCES", "ENOMEM"),
        why="a match that cannot be examined is left out and counted"),
    Row("fstatat", ("EIO", "ENOMEM"), modes=("dy",), ends=("error",), where="~f05_2", points=("last",),
        group="fstatat", readahead=(False,),
        why="the file's status, looked at once more just before its removal, cannot be read: the error "
            "line at that file, which stays (never \"kept: it changed\", which says the file is another); "
            "without the read-ahead, whose readers look at the file as often as they come to it, so that "
            "its last look is not always the same call"),
    Row("getxattrat", ("EIO", "ENOMEM"), ends=("skip",),
        why="attributes that cannot be read are not guessed: the match is left out and counted"),
    Row("getxattrat", ("EACCES",), ends=("same",), where="~f04_", group="getxattrat",
        why="no permission to read the attributes: those of the mode, as for a file without any"),
    # Deletion.
    Row("unlinkat", ("EACCES", "EIO", "EROFS", "EBUSY"), modes=("dy",), ends=("error",),
        why="a refused deletion ends the run at that file, which stays as it was"),
    Row("unlinkat", ("EACCES",), modes=("dy",), ends=("error",), where="~f03_1", points=("first",),
        also="chmod:2+:EIO;fchmodat:1+:EIO", group="unlinkat",
        why="refused, and the read-only mode cannot be put back: the error line says so"),
    Row("chmod", ("EIO", "EPERM"), modes=("dy",), ends=("same",),
        why="the mode is set again through the directory"),
    Row("lgetxattr", ("EIO",), modes=("dy",), ends=("same",),
        why="the stored attributes are not rewritten before the deletion"),
    # The report: standard output or VESKO.LOG, on a large tree (more than one block).
    Row("write", ("EIO",), where="fd=file", tree="large", ends=("error",), points=("first", "mid", "last"),
        why="a failed write of the report: the error line, the report whole up to it, no file deleted "
            "whose line did not reach it"),
    Row("write", ("ENOSPC",), where="fd=file", tree="large", ends=("error",), points=("first", "mid", "last"),
        group="write-full"),
    Row("write", ("short+ENOSPC",), where="fd=file", tree="large", ends=("error",), group="write-short",
        why="a disk that fills in the middle of a write: what was written stays, the rest fails"),
    Row("write", ("EINTR",), where="fd=file", tree="large", ends=("same",), group="write-short",
        why="an interrupted write of the report goes on"),
    Row("open", ("EACCES", "ENOSPC", "EIO"), where="~VESKO.LOG", modes=("log",), ends=("error",),
        points=("first",), why="VESKO.LOG cannot be created"),
    Row("open", ("ELOOP",), where="~VESKO.LOG", modes=("log",), ends=("error",), points=("first",), code=5,
        why="VESKO.LOG is a link (what the host answers for one, as the log is never followed): refused "
            "as a log that cannot be created, its target untouched"),
    # The deletion's check of the run's own files.
    Row("fstat", ("EIO", "ENOMEM"), where="fd=file", modes=("dy",), ends=("same",), group="fstat-own",
        points=("first",),
        why="the console's look at standard output, which decides only whether the run is a filter: "
            "taken as not one, the report as it is"),
    Row("fstat", ("EIO", "ENOMEM"), where="fd=file", modes=("dy",), ends=("error",), group="fstat-own",
        points=("second",),
        why="the status of the file standard output goes to cannot be read at the first match: the run "
            "ends before the match it could be, rather than take it for another file"),
    Row("fstat", ("EIO", "ENOMEM"), where="fd=file", modes=("dy",), ends=("error", "same"), group="fstat-own",
        points=("mid",),
        why="further on, that check, or the look at a file whose attributes are about to change (left "
            "as they are, the file deleted all the same)"),
    Row("close", ("EIO",), where="fd=file", modes=("log",), ends=("error",), points=("first",),
        why="the log's close fails: its data may be lost, which is an error"),
    Row("close", ("EIO", "EINTR"), where="fd=dir", ends=("same",),
        why="a directory's close: nothing was written, nothing is lost"),
    # The drive's root.
    Row("open", ("EIO", "EACCES"), where="~drive-c", ends=("refused",), points=("first",),
        why="the drive's root cannot be read when the run checks the map: it stops before any search"),
    Row("open", ("EIO", "EACCES"), where="~drive-c", ends=("skip",), points=("second",),
        why="the root read at the check, but not any more when the walk opens it: nothing searched, counted"),
    Row("open", ("EIO", "EACCES"), where="~drive-c", ends=("same",), points=("last",),
        why="the look after the summary for a typed directory that is not there: a root that cannot be "
            "opened then is no missing one, and nothing is told"),
    # The probe (/K): each .txt opened and read.
    Row("read", ("EIO",), where="fd=file", modes=("probe",), ends=("error",),
        why="a probed file that cannot be read ends the run"),
    Row("read", ("EINTR",), where="fd=file", modes=("probe",), ends=("same",), group="read"),
    Row("close", ("EIO",), where="fd=file", modes=("probe",), ends=("error",), group="close"),
    # The terminal.
    Row("open", ("EIO", "EACCES"), where="~/dev/tty", points=("first",), code=6,
        ends={"list": ("same",), "log": ("same",), "dy": ("error",)},
        why="no terminal: the screen's text goes to standard error, a question cannot be asked"),
    Row("tcgetattr", ("EIO",), where="fd=tty", points=("first",), code=6,
        ends={"list": ("same",), "log": ("same",), "dy": ("error",)},
        why="the terminal's modes unknown: used as no terminal"),
    Row("tcsetattr", ("EINTR",), where="fd=tty", ends=("same",), points=("first", "last"),
        why="interrupted while raw mode is set, or while the modes are put back: done again"),
    Row("tcsetattr", ("EIO",), where="fd=tty", modes=("list", "log"), points=("first",), ends=("same",),
        group="tcsetattr",
        why="raw mode refused: the run goes on in the terminal's own modes (a question would then wait "
            "for a line: not in this row). At the end EIO means the terminal is gone: nothing to restore"),
    # The screen's writes: how many depends on time (what is held back goes
    # out every few milliseconds), so the middle is taken where there are
    # many, one or more a deletion.
    Row("write", ("EIO",), where="fd=tty", ends=("error",), group="write-tty", tree="large", points=("first",),
        why="the screen cannot be written: the error line, on standard output. (Not its last write, "
            "which gives the cursor back: a terminal that refuses it cannot have it back.)"),
    Row("write", ("EIO",), where="fd=tty", ends=("error",), group="write-tty", tree="large", points=("mid",),
        modes=("dy",)),
    Row("write", ("EINTR",), where="fd=tty", ends=("same",), group="write-tty", tree="large", points=("first",)),
    Row("write", ("EINTR",), where="fd=tty", ends=("same",), group="write-tty", tree="large", points=("mid",),
        modes=("dy",)),
    Row("read", ("EIO", "EINTR"), where="fd=tty", modes=("dy",), ends={"dy": ("same", "error")},
        why="the terminal's answer or a key cannot be read: the row asked later, a question fails"),
    Row("poll", ("EINTR", "ENOMEM"), modes=("dy",), ends={"dy": ("same", "error")},
        why="waiting for the terminal: interrupted waits go on, a failed one fails a question"),
    Row("ioctl", ("EIO",), where="fd=tty", points=("first",), ends=("same",),
        why="the screen's size unknown: 25 by 80"),
    Row("getcwd", ("ENOENT", "EACCES"), points=("first",), ends=("same",), modes=("list", "log"),
        why="the current directory unknown at start: drive C: is current"),
]

GROUPS = sorted({r.group for r in ROWS})


class Case:
    def __init__(self, row, error, point, readahead, mode):
        self.row, self.error, self.point, self.readahead, self.mode = row, error, point, readahead, mode

    def id(self):
        where = re.sub(r"[^A-Za-z0-9]+", "", self.row.where)
        return "%s%s-%s-%s-%s-%s" % (self.row.call, "[" + where + "]" if where else "", self.error, self.point,
                                     "ra" if self.readahead else "nora", self.mode)


def cases():
    group = os.environ.get("VESKO_INJECT_GROUP")
    out = []
    for row in ROWS:
        if group and row.group != group:
            continue
        for error in row.errors:
            for point in row.points:
                for readahead in row.readahead:
                    for mode in row.modes:
                        out.append(Case(row, error, point, readahead, mode))
    return out


CASES = cases()


class Workshop:
    """The template trees, copies of them, and the reference runs."""

    def __init__(self, vesko, where):
        self.vesko = vesko
        self.where = where
        self.templates = {}
        self.references = {}
        self.shared = {}
        self.serial = 0

    def template(self, size):
        if size not in self.templates:
            path = os.path.join(self.where, "template-" + size, "drive-c")
            # The large tree's report takes more than one block (64 KiB).
            if size == "small":
                injection.make_tree(path, files=3)
            else:
                injection.make_tree(path, files=10, pad="_" + "x" * 100)
            self.templates[size] = path
        return self.templates[size]

    def fresh(self, size, mode="dy"):
        """A copy of the template: (drive C:'s root, a current directory).
        Runs that delete nothing share one copy (each checks that it left
        the tree as it was)."""
        if mode != "dy":
            if size not in self.shared:
                self.shared[size] = self.fresh(size)
            return self.shared[size]
        self.serial += 1
        base = os.path.join(self.where, "run%d" % self.serial)
        root = os.path.join(base, "drive-c")
        home = os.path.join(base, "home")
        injection.copy_tree(self.template(size), root)
        os.mkdir(home)
        return root, home

    def reference(self, size, mode, readahead):
        key = (size, mode, readahead)
        if key not in self.references:
            root, home = self.fresh(size, mode)
            ref = injection.run(self.vesko, MODES[mode], root, home, readahead=readahead)
            assert ref.exit_status == 0, "the run without a fault failed: %s" % ref.screen
            assert ref.modes_after == ref.modes_before
            self.references[key] = ref
            other = self.references.get((size, mode, not readahead))
            if other is not None:
                assert ref.report(mode == "log") == other.report(mode == "log"), \
                    "the read-ahead changed the report"
        return self.references[key]


@pytest.fixture(scope="module")
def workshop(vesko):
    where = tempfile.mkdtemp(prefix="vi-", dir=os.environ.get("VESKO_FAULTS_TMP", "/tmp"))
    yield Workshop(vesko, where)
    os.system("chmod -R u+rwx '%s' 2>/dev/null; rm -rf '%s'" % (where, where))


def rules_for(case, nth):
    row = case.row
    suffix = ":" + row.where if row.where else ""
    if case.error == "short+ENOSPC":
        rules = "%s:%d:short%s;%s:%d:ENOSPC%s" % (row.call, nth, suffix, row.call, nth + 1, suffix)
    else:
        rules = "%s:%d:%s%s" % (row.call, nth, case.error, suffix)
    return rules + (";" + row.also.format(nth=nth) if row.also else "")


def host_words(error):
    """The words the host gives for the errno that makes the run fail."""
    name = error.split("+")[-1]
    return os.strerror(getattr(errno, name)).encode()


@pytest.mark.parametrize("case", CASES, ids=[c.id() for c in CASES])
def test_a_failed_call_ends_the_run_soundly(workshop, case):
    row = case.row
    ref = workshop.reference(row.tree, case.mode, case.readahead)
    if row.where.startswith("~"):
        calls = count_by_path(workshop, case)
    else:
        calls = ref.counts.get((row.call, row.counted_class()), 0)
    assert calls > 0, "the table has %s%s in %s runs, which made no such call; they made %s" % (
        row.call, " " + row.where if row.where else "", case.mode, sorted(ref.counts))
    if case.point == "mid" and calls < 3:
        pytest.skip("%s is called %d times in this run: none between its first and its last" % (row.call, calls))
    nth = {"first": 1, "second": 2, "mid": calls // 2 + 1, "last": calls}[case.point]
    while True:
        root, home = workshop.fresh(row.tree, case.mode)
        before = injection.tree_state(root)
        got = injection.run(workshop.vesko, MODES[case.mode], root, home, rules=rules_for(case, nth),
                            readahead=case.readahead)
        # With the read-ahead the readers' share of the calls varies from run
        # to run: a call in the middle of the reference run may not come at
        # all in this one. Earlier, but still past the first, it does.
        if got.fired or not case.readahead or case.point != "mid" or nth <= 2:
            break
        nth = max(2, nth // 2)
    judge(case, ref, got, before, injection.tree_state(root))


_path_counts = {}


def count_by_path(workshop, case):
    """How often a run without the fault makes the row's call on a path
    holding its text: a run whose rule is never reached counts them."""
    row = case.row
    key = (row.call, row.where, row.tree, case.mode, case.readahead)
    if key not in _path_counts:
        root, home = workshop.fresh(row.tree, case.mode)
        probe = injection.run(workshop.vesko, MODES[case.mode], root, home,
                              rules="%s:1000000:EIO:%s" % (row.call, row.where), readahead=case.readahead)
        assert not probe.fired and probe.exit_status == 0
        _path_counts[key] = probe.seen[0]
    return _path_counts[key]


def few(names):
    names = sorted(names)
    return ", ".join(names[:5]) + (" and %d more" % (len(names) - 5) if len(names) > 5 else "")


# The calls the read-ahead's readers also make for the walk's matches.
READERS_CALLS = ("fstatat", "getxattrat")


def judge(case, ref, got, before, after):
    mode = case.mode
    log_mode = mode == "log"
    what = "%s (rules %r)" % (case.id(), got.rules)
    screen = "\n--- screen:\n%s\n--- stdout tail: %r" % (got.screen, got.stdout[-300:])
    assert got.fired, "the fault was never made: %s%s" % (what, screen)
    assert got.signal is None, "ended by signal %d: %s%s" % (got.signal, what, screen)
    assert got.exit_status != injection.SANITIZER_EXIT, "a sanitizer report: %s" % what
    assert got.threads == 1, "%s threads alive at the end (readers not joined): %s" % (got.threads, what)
    assert got.modes_after == got.modes_before, "the terminal's modes were not put back: %s" % what
    assert got.cursor_visible, "the cursor was left hidden: %s%s" % (what, screen)

    report, reference = got.report(log_mode), ref.report(log_mode)
    if got.exit_status == 1:
        outcome = "refused"
        assert got.stdout == b"" and got.log is None, "a refused run that wrote a report: %s%s" % (what, screen)
        assert "VESKO_DRIVES:" in got.screen, "refused without saying why: %s%s" % (what, screen)
    elif got.exit_status == 0:
        assert report is not None, "no report: %s" % what
        assert injection.header_lines(report) == injection.header_lines(reference), what + screen
        body, ref_body = injection.body_lines(report), injection.body_lines(reference)
        assert faultlib.summary_of(report) is not None, "no summary: %s%s" % (what, screen)
        if report == reference:
            outcome = "same"
        else:
            outcome = "skip"
            assert injection.is_subsequence(body, ref_body), \
                "lines that the run without the fault did not have: %s%s" % (what, screen)
            assert len(body) < len(ref_body), "a changed report that lacks nothing: %s%s" % (what, screen)
            assert "Not searched:" in got.screen, "matches left out without a word: %s%s" % (what, screen)
        if log_mode:
            assert got.stdout == b"", "report text on standard output under /L: %s" % what
    else:
        outcome = "error"
        m = injection.RUNTIME_ERROR.search(got.stdout)
        assert m, "exit %d without the runtime-error line last on standard output: %s%s" % (
            got.exit_status, what, screen)
        assert int(m.group(1)) == got.exit_status, what
        assert got.exit_status not in (0, 1), what
        line = m.group(0)
        if case.row.code is None:
            assert host_words(case.error) in line, "the host's words are not in %r: %s" % (line, what)
        else:
            assert got.exit_status == case.row.code, what
        assert ("Runtime error %03d" % got.exit_status) in got.screen, "the message is not on the screen: %s%s" % (
            what, screen)
        before_line = got.stdout[:m.start()]
        if log_mode:
            assert before_line == b"", "report text on standard output under /L: %s" % what
            assert got.log is None or reference.startswith(got.log), "VESKO.LOG is not whole up to the failure: %s" % what
        else:
            assert reference.startswith(before_line.rstrip(b"\r\n")) or reference.startswith(before_line), \
                "the report is not whole up to the error line: %s%s" % (what, screen)
    allowed = case.row.allowed(mode)
    if case.readahead and case.row.call in READERS_CALLS:
        # The readers make these calls too, in an order of their own: the
        # one failed may be a reader's, whose entry the walk then examines
        # itself, and the report stays whole.
        allowed |= {"same"}
    if mode == "dy" and case.row.call == "fstatat":
        # The deletion's own look at the file it is about to delete: a
        # status that cannot be read ends the run there.
        allowed |= {"error"}
    assert outcome in allowed, "ended %r, the table allows %s: %s%s" % (outcome, sorted(allowed), what, screen)

    # The files.
    if mode != "dy":
        assert after == before, "files changed by a run that deletes nothing: %s" % what
        return
    shown = {injection.match_name(line) for line in injection.body_lines(report or b"")}
    gone = {rel for rel in before if rel not in after}
    gone_names = {os.path.basename(rel) for rel in gone}
    assert gone_names <= shown, "deleted without being shown: %s: %s" % (few(gone_names - shown), what)
    # Each "File Deleted" stands for a file gone; a screen that failed may have lost some.
    confirmed = got.raw.count(b"----> File Deleted")
    screen_failed = b"writing to the console" in got.stdout
    assert confirmed == len(gone) or (screen_failed and confirmed < len(gone)), \
        "%d \"File Deleted\" for %d files gone: %s%s" % (confirmed, len(gone), what, screen)
    if got.exit_status == 0:
        assert gone_names == shown, "shown but not deleted: %s: %s" % (few(shown - gone_names), what)
    else:
        last = injection.match_name(injection.body_lines(report)[-1]) if injection.body_lines(report or b"") else None
        assert shown - gone_names <= {last}, "left behind before the failure: %s: %s" % (
            few(shown - gone_names - {last}), what)
    for rel, state in after.items():
        if state != before[rel]:
            told = got.stdout.find(b"not made read-only again") >= 0 and os.path.basename(rel).encode() in got.stdout
            assert told, "%s stayed, changed from %r to %r without a word: %s%s" % (rel, before[rel], state, what,
                                                                                     screen)


def test_every_group_has_its_ctest_test():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "CMakeLists.txt")) as f:
        text = f.read()
    listed = re.search(r"set\(VESKO_INJECTED_CALLS([^)]*)\)", text)
    assert listed, "CMakeLists.txt lists no VESKO_INJECTED_CALLS"
    assert sorted(listed.group(1).split()) == GROUPS
