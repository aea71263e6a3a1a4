"""The typed name is the search key, under one case rule, and the limits are
the host's: /U changes what is shown and never what is found or deleted,
every name finds itself, letters that fold alike find each other (and only
those), and a typed name is refused exactly when no host name can match it.
Every run is the real program in a pseudo-terminal (--null's into a pipe, as
a program reads it) on a drive mapped to its own fixture tree; every
deleting run reads the tree back."""

import os
import subprocess

import pytest

from harness import files_in, make_deep_chain, report_lines

DOTLESS = "kırmızı.txt"
SHARP_CAPITAL = "STRAẞE.txt"
SHARP_SMALL = "straße.txt"


def run_at_terminal(term, args, root):
    """The exit status, the report (standard output) and the screen's rows."""
    started = term(args, root)
    status = started.wait_exit()
    return status, started.stdout(), started.lines()


def body(lines):
    """The match lines between the header and the summary."""
    return lines[lines.index("") + 1:-2]


def decoded(stdout):
    """The report's lines, as UTF-8."""
    return [line.encode("latin-1").decode("utf-8", "surrogateescape") for line in report_lines(stdout)]


@pytest.mark.parametrize("options", [["/DY"], ["/DY", "/U"]])
def test_upper_case_never_deletes_a_file_that_was_not_named(term, tree, options):
    tree.file("kirmizi.txt", size=1)
    tree.file(DOTLESS, size=2)
    tree.finish()
    status, stdout, _ = run_at_terminal(term, [DOTLESS] + options, tree.root)
    assert status == 0
    lines = decoded(stdout)
    header = "KIRMIZI.TXT" if "/U" in options else DOTLESS
    assert lines[0] == "Searching for %s in all subdirectories" % header
    assert "1 file(s) deleted for 2 total byte(s)" in lines
    assert files_in(tree.root) == {"kirmizi.txt"}


@pytest.mark.parametrize("typed, found", [
    (SHARP_CAPITAL, [SHARP_CAPITAL, SHARP_SMALL]),   # ẞ finds itself, and ß
    ("straße*", [SHARP_CAPITAL, SHARP_SMALL]),
    ("GROẞ.txt", ["GROẞ.txt", "groß.txt"]),
    ("STRASSE.txt", ["STRASSE.txt"]),                 # no fold makes two letters of ß
    ("ᾈ.txt", ["ᾀ.txt", "ᾈ.txt"]),
    ("\u212aelvin.txt", ["kelvin.txt"]),              # the Kelvin sign
    ("σοφια.txt", ["ΣΟΦΙΑ.txt"]),
    ("ς*", ["ΣΟΦΙΑ.txt"]),                            # final sigma: a Σ too
    ("İstanbul.txt", ["İstanbul.txt"]),               # dotted İ is not I
    ("istanbul.txt", ["istanbul.txt"]),
    ("café.txt", ["café.txt"]),                       # NFC é, not e and U+0301
])
def test_letters_find_what_folds_alike_and_nothing_else(term, tree, typed, found):
    for name in [SHARP_CAPITAL, SHARP_SMALL, "STRASSE.txt", "GROẞ.txt", "groß.txt", "ᾀ.txt", "ᾈ.txt",
                 "kelvin.txt", "ΣΟΦΙΑ.txt", "İstanbul.txt", "istanbul.txt", "café.txt", "cafe\u0301.txt"]:
        tree.file(name, size=1)
    tree.finish()
    for upper in ([], ["/U"]):
        status, stdout, _ = run_at_terminal(term, [typed, "/N"] + upper, tree.root)
        assert status == 0
        shown = sorted(line.lstrip("\\") for line in body(decoded(stdout)))
        if upper:
            assert len(shown) == len(found), (typed, shown)
        else:
            assert shown == sorted(found), typed


def test_a_typed_name_is_refused_only_when_no_name_can_match_it(term, tree):
    longest = "n" * 255
    tree.file(os.path.join("sub", longest), size=7)
    tree.finish()
    for typed in ["*" + longest, "?" * 256, "?" * 600, longest + ".*", "*" * 300 + longest]:
        status, stdout, _ = run_at_terminal(term, [typed, "/N"], tree.root)
        assert status == 0, typed[:20]
        assert body(report_lines(stdout)) == ["\\sub\\" + longest], typed[:20]
    for typed in ["*" + longest + "n", "sub\\" + longest + "n\\*.txt", "sub/" + longest + "n/x"]:
        started = term([typed], tree.root)
        started.wait_until(lambda: b"longer than any name can be" in started.raw, "the refusal")
        assert started.wait_exit() == 1
        assert "File name longer than any name can be: " + typed[:40] in "".join(started.lines())
        assert b"file(s) found" not in started.stdout()
        assert b"beyond the path limit" not in started.raw


def test_every_path_null_writes_can_be_opened(plain, tree):
    # Levels of "/d" from the mapped root down to beyond the host's limit of
    # 4,095, a file at each: the deepest directories are passed over, and
    # told of, rather than written in a form that no program can open.
    levels = (4095 - len(tree.root)) // 2 + 3
    make_deep_chain(tree.root, "d", levels, {level: "file.txt" for level in range(levels - 12, levels + 1)})
    run = plain(["file.txt", "--null"], tree.root, timeout=50)
    assert run.exit_status == 0, run.stderr[-2000:]
    paths = [p for p in run.stdout.split(b"\0") if p]
    assert paths, run.stderr[-2000:]
    for path in paths:
        assert len(path) <= 4095
        os.stat(path)
    assert len(paths) < 13
    assert b"beyond the path limit" in run.stderr
    stat = subprocess.run(["xargs", "-0", "stat", "--format=%s"], input=run.stdout, capture_output=True, timeout=30)
    assert stat.returncode == 0, stat.stderr
