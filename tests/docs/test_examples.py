"""Every example of the user documents, tried verbatim as a new user would,
and its claim checked: what it lists, its exit status, the files it leaves.
The examples come from man/examples.txt, which is compared with the
documents themselves both ways. Here: the list against the documents, and
the examples for Linux, run with bash at a terminal (the shell functions
loaded where the example needs them). Windows' are in test_examples_wine,
DOS's in test_examples_dos."""

import os
import re
import shutil
import subprocess

import pytest

import extract
import harness
import pytest_shared

EXAMPLES = extract.listed_examples()
ESCAPES = re.compile(rb"\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|[=>78])")


def listed(document):
    return [e for e in EXAMPLES if e.document == document]


# ---- The list and the documents ----------------------------------------------

def examples_of(document):
    if document == "--help":
        run = subprocess.run([pytest_shared.vesko_binary(), "--help"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=30)
        return extract.help_text(run.stdout)
    if document == "/?":
        return extract.help_text(extract.windows_help_text())
    return extract.document_examples(document)


def document_text(document):
    if document in ("--help", "/?"):
        return "\n".join(examples_of(document))
    path = extract.DOCUMENTS[document][0]
    with open(os.path.join(extract.REPO, path), encoding="utf-8") as f:
        text = f.read()
    return extract.unroff(text) if path.endswith(".1") else text


@pytest.mark.parametrize("document", list(extract.DOCUMENTS) + ["--help", "/?"])
def test_the_list_holds_every_example_of_the_document_and_no_other(document):
    found = examples_of(document)
    assert found, "no example found in %s" % document
    lines = [e.line for e in listed(document)]
    assert len(lines) == len(set(lines)), "an example listed twice for %s" % document
    missing = [line for line in dict.fromkeys(found) if line not in lines]
    assert missing == [], "examples of %s not in man/examples.txt: %s" % (document, missing)
    text = document_text(document)
    # Prose may break an example across lines, as a blank.
    gone = [line for line in lines if line not in text and line not in text.replace("\n", " ")]
    assert gone == [], "examples listed for %s that it no longer holds: %s" % (document, gone)


def test_help_says_where_a_bare_name_is_searched_and_to_quote_wildcards():
    run = subprocess.run([pytest_shared.vesko_binary(), "--help"], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=30)
    assert run.returncode == 0
    lines = run.stdout.split("\n")
    at = lines.index("A name without a directory searches the whole current drive from its root:")
    assert "Quote wildcards: vesko '*.c'" in lines[at + 1] and "all of /" in lines[at + 1]
    assert all(len(line) <= 80 for line in lines)


def test_every_listed_example_has_a_claim_that_can_fail():
    runs = {"linux", "shell", "wine", "wine-null", "dos", "none"}
    checks = {"exit", "finds", "exact", "lacks", "shows", "gone", "left", "file", "line", "stdout"}
    for example in EXAMPLES:
        assert example.run in runs, example
        if example.run == "none":
            assert example.one("why"), example
        else:
            assert checks & set(example.claim), example


# ---- The fixture the Linux examples run in ------------------------------------

def linux_tree(tree):
    """The tour's projects, and what the other examples look for."""
    when = harness.dos_time(2024, 3, 5, 9, 7)
    tree.file("projects/src/main.c", size=29, mtime=when)
    tree.file("projects/src/lib/util.c", size=14, mtime=when)
    tree.file("projects/docs/readme.md", size=12, mtime=when)
    tree.file("projects/docs/notes.txt", size=5, mtime=when, mode=0o444)
    tree.file("projects/build/a.tmp", size=2048, mtime=when)
    tree.file("projects/build/b.tmp", size=1000, mtime=when)
    tree.file("projects/build/x.o", size=1, mtime=when)
    tree.file("logs/app.log", size=3)
    tree.file("bin/pyrun", size=1, mode=0o755)
    tree.file("d/PROJECTS/DEFS.H", size=4)
    tree.file("d/PROJECTS/sub/MORE.H", size=2)
    tree.file("d/other.h", size=1)
    tree.file("old report.txt", size=6)
    tree.file("words/kirmizi.txt", size=3)
    tree.file("words/kırmızı.txt", size=3)  # a dotless i: another name
    return tree.finish()


@pytest.fixture
def tree():
    t = harness.Tree(base="/tmp")
    yield t
    t.remove()


@pytest.fixture
def bin_dir(tmp_path):
    """`vesko` on PATH: the program under test."""
    where = tmp_path / "bin"
    where.mkdir()
    os.symlink(pytest_shared.vesko_binary(), str(where / "vesko"))
    return str(where)


def environment(example, tree, bin_dir):
    drives = example.one("drives", "C={root}").format(root=tree.root)
    env = harness.make_env(tree.root, VESKO_DRIVES=drives, PS1="DOCS-PROMPT> ", LESS="", PAGER="less",
                           HOME=tree.root, TMPDIR=tree.root)
    env["PATH"] = bin_dir + ":" + env["PATH"]
    for assignment in example.many("env"):
        name, _, value = assignment.partition("=")
        value = value.format(root=tree.root)
        env[name] = bin_dir + ":" + value if name == "PATH" else value
    return env


def working_directory(example, tree):
    cwd = example.one("cwd", "")
    return extract.REPO if cwd == "@repo" else tree.path(cwd)


def answer_all(run, example):
    """Types each answer once its text has appeared one more time; what the
    screen showed just before is kept (a pager clears it when it ends)."""
    seen, shown = {}, []
    for answer in example.many("answer"):
        text, _, key = answer.rpartition(">")
        seen[text] = seen.get(text, 0) + 1
        assert run.wait_for_output(text.encode(), seen[text]), "%r did not come\n%s" % (text, run.text())
        # The program itself waits at its questions; a pager is waited for
        # until it has drawn its screen.
        if example.run == "linux" and "less" not in example.line:
            run.wait_for_key_read()
        else:
            run.settle(0.3)
        shown.append(run.text())
        run.send(key.encode())
    return shown


def plain(raw):
    return ESCAPES.sub(b"", bytes(raw)).replace(b"\r", b"").decode("utf-8", "replace")


def check_files(example, root):
    for rel in example.many("gone"):
        assert not os.path.lexists(os.path.join(root, rel)), "%s left: %s" % (rel, example)
    for rel in example.many("left"):
        assert os.path.lexists(os.path.join(root, rel)), "%s gone: %s" % (rel, example)
    for spec in example.many("file"):
        rel, _, text = spec.partition(":")
        path = os.path.join(root, rel)
        assert os.path.exists(path), "%s not made: %s" % (rel, example)
        with open(path, "rb") as f:
            held = f.read().decode("utf-8", "replace")
        assert text.lower() in held.lower(), "%s holds no %r: %r" % (rel, text, held)


def check_output(example, output, screen=""):
    """`output`: what the run wrote, report and terminal alike."""
    everything = output + "\n" + screen
    for name in example.many("finds"):
        name = name.replace("@VERSION@", extract.version())
        assert name.lower() in everything.lower(), "%r not shown by %s:\n%s" % (name, example, everything)
    for name in example.many("exact"):
        assert name in everything, "%r not shown as written by %s:\n%s" % (name, example, everything)
    for name in example.many("lacks"):
        assert name.lower() not in output.lower(), "%r shown by %s:\n%s" % (name, example, output)
    for text in example.many("shows"):
        assert text in everything, "%r not on the terminal for %s:\n%s" % (text, example, everything)
    for text in example.many("line"):
        lines = [line.strip().lower() for line in everything.split("\n")]
        assert text.lower() in lines, "no line %r from %s:\n%s" % (text, example, everything)


LINUX = [e for e in EXAMPLES if e.run == "linux"]


@pytest.mark.parametrize("example", LINUX, ids=[repr(e) for e in LINUX])
def test_linux_example(example, tree, bin_dir):
    linux_tree(tree)
    # A pager's screen needs the report on the terminal; otherwise the
    # report is read apart, byte for byte.
    pager = "less" in example.line
    # scripts/vesko builds first when the build is not up to date.
    timeout = 200 if example.line.startswith("scripts/") else 60
    run = harness.TerminalRun(["bash", "-c", example.line], environment(example, tree, bin_dir),
                              working_directory(example, tree), rows=50, columns=132, timeout=timeout,
                              stdout_to_terminal=pager)
    try:
        shown = answer_all(run, example)
        status = run.wait_exit()
        output = plain(run.raw) + ("" if pager else run.stdout().decode("utf-8", "replace"))
        for text in example.many("stdout"):
            assert text.encode() in run.stdout(), (text, run.stdout())
        check_output(example, output, "\n".join(shown))
        if example.one("exit") is not None:
            assert status == int(example.one("exit")), "%s ended with %s:\n%s" % (example, status, output)
        check_files(example, tree.root)
    finally:
        run.close()


SHELL = [e for e in EXAMPLES if e.run == "shell"]


@pytest.mark.parametrize("example", SHELL, ids=[repr(e) for e in SHELL])
def test_example_with_the_shell_function(example, tree, bin_dir):
    """Typed at an interactive bash that has loaded the function, as the
    documents say to load it."""
    linux_tree(tree)
    prompt = b"DOCS-PROMPT> "
    run = harness.TerminalRun(["bash", "--norc", "--noprofile", "-i"], environment(example, tree, bin_dir),
                              working_directory(example, tree), rows=50, columns=132, timeout=60,
                              stdout_to_terminal=True)
    try:
        assert run.wait_for_output(prompt, 1)
        run.send(("source %s\r" % os.path.join(extract.REPO, "shell", "vesko.bash")).encode())
        assert run.wait_for_output(prompt, 2)
        run.send(example.line.encode() + b"\r")
        shown = answer_all(run, example)
        assert run.wait_for_output(prompt, 3), run.text()
        status_file, pwd_file = tree.path("status.txt"), tree.path("pwd.txt")
        run.send(("echo $? > '%s'; pwd > '%s'; exit\r" % (status_file, pwd_file)).encode())
        run.wait_exit()
        check_output(example, plain(run.raw), "\n".join(shown))
        with open(status_file) as f:
            status = int(f.read())
        if example.one("exit") is not None:
            assert status == int(example.one("exit")), "%s ended with %s:\n%s" % (example, status, run.text())
        check_files(example, tree.root)
    finally:
        run.close()
