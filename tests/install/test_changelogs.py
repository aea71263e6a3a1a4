"""Each package's changelog is made from CHANGES.md for its own program's
users: the Debian changelog with what concerns the Linux program, and the
rules of CHANGES.md's layout hold, so that a slip stops the build instead
of losing an entry. Run on a CHANGES.md of the test's own."""

import gzip
import os
import subprocess

import pytest

from conftest import REPO

GROUPED = """# Changes

For the maintainers: a note that no changelog carries.

## 2.0 (2030-02-03)

### Every program

- Shared by all.

### Linux and Windows

- Long names
  on both.

### Linux (vesko)

- Linux's `own`.

### Windows (vesko.exe)

- Windows alone.

### DOS (VESKO.COM)

- DOS alone.

## 1.0 (2030-01-01)

### DOS (VESKO.COM)

- Only DOS then.
"""


def debian_changelog(tmp_path, text):
    changes = tmp_path / "CHANGES.md"
    changes.write_text(text)
    out = tmp_path / "out" / "changelog.gz"
    run = subprocess.run(["cmake", "-DCHANGES=%s" % changes, "-DPACKAGE=vesko", "-DMAINTAINER=A <a@b.invalid>",
                          "-DGZIP=gzip", "-DOUT=%s" % out, "-P",
                          os.path.join(REPO, "cmake", "debian-changelog.cmake")],
                         capture_output=True, text=True, timeout=60)
    return run, (gzip.decompress(out.read_bytes()).decode() if run.returncode == 0 else None)


def test_the_debian_changelog_holds_the_linux_programs_entries_only(tmp_path):
    run, text = debian_changelog(tmp_path, GROUPED)
    assert run.returncode == 0, run.stderr
    assert text == ("vesko (2.0) unstable; urgency=medium\n\n"
                    "  * Shared by all.\n  * Long names\n    on both.\n  * Linux's own.\n\n"
                    " -- A <a@b.invalid>  Sun, 03 Feb 2030 00:00:00 +0000\n")
    # A version with nothing for Linux has no entry; the note is not there.
    assert "1.0" not in text and "maintainers" not in text


@pytest.mark.parametrize("slip, words", [
    ("## 2.0 (2030-02-03)\n\n- An entry before any group.\n", "before its group's heading"),
    ("## 2.0 (2030-02-03)\n\n### Mac\n\n- Not a program here.\n", "a group heading is one of"),
    ("## 2.0 (2030-02-03)\n\n### Every program\n\n- One.\n\n## 2.0 (2030-02-04)\n\n"
     "### Every program\n\n- Two.\n", "a second time"),
    ("## 2.0\n\n### Every program\n\n- No date.\n", "a version heading is"),
])
def test_a_slip_in_the_layout_stops_the_build(tmp_path, slip, words):
    run, _ = debian_changelog(tmp_path, "# Changes\n\n" + slip)
    assert run.returncode != 0
    assert words in run.stderr, run.stderr
