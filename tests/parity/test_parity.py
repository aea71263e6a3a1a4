"""One tree, two platforms: the scripted in-memory DOS and the real program on
a real directory must write the same report for the same command line."""
import os
import stat
import subprocess
import tempfile
import time

import pytest

VESKO = os.environ.get("VESKO_BIN", "build/vesko")
SCRIPTED = os.environ.get("SCRIPTED_VESKO", "build/tests/parity/scripted_vesko")
ENV = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "HOME": "/tmp"}
# A sanitized build reports through these.
ENV.update({k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")})


def pack(when):
    t = time.gmtime(when)
    date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return date << 16 | clock


def attributes(name, st):
    """The attribute byte Linux entries show, by the documented mapping."""
    if stat.S_ISDIR(st.st_mode):
        attr = 0x10
    elif stat.S_ISREG(st.st_mode):
        attr = 0x20
    else:
        attr = 0x04
    if not st.st_mode & stat.S_IWUSR:
        attr |= 0x01
    if name.startswith("."):
        attr |= 0x02
    return attr


def describe(root):
    """The tree as the scripted platform's input, entries in the host's order."""
    lines = []

    def walk(host, dos):
        for entry in os.scandir(host):
            st = os.lstat(entry.path)
            path = dos + "\\" + entry.name
            if stat.S_ISDIR(st.st_mode):
                parent = os.lstat(host)
                lines.append(f"dir {path} {attributes(entry.name, st)} {pack(st.st_mtime)} {pack(parent.st_mtime)}")
                walk(entry.path, path)
            else:
                size = 0 if stat.S_ISDIR(st.st_mode) else st.st_size
                lines.append(f"file {path} {attributes(entry.name, st)} {size} {pack(st.st_mtime)}")

    walk(root, "C:")
    return lines


@pytest.fixture(scope="module")
def tree():
    with tempfile.TemporaryDirectory() as root:
        stamp = 1_000_000_000
        # Lower-case names: the real program shows names as the host spells
        # them, DOS in lower case; for these the two reports agree.
        layout = {
            "readme.txt": 120,
            "data.bin": 70000,
            "src/main.c": 2048,
            "src/util.c": 10,
            "src/lib/list.c": 1234567,
            "src/lib/list.h": 99,
            "docs/notes.txt": 5,
            "docs/.hidden.txt": 7,
            ".cache/skip.c": 1,
            "empty/": 0,
        }
        for i, (name, size) in enumerate(sorted(layout.items())):
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if not name.endswith("/"):
                with open(path, "wb") as f:
                    f.truncate(size)
                os.utime(path, (stamp + i * 3607, stamp + i * 3607))
        os.chmod(os.path.join(root, "docs/notes.txt"), 0o444)
        os.symlink("main.c", os.path.join(root, "src/link.c"))
        for d in ["src/lib", "src", "docs", ".cache", "empty"]:
            os.utime(os.path.join(root, d), (stamp - 86400 * 400, stamp - 86400 * 400))
        yield root
        os.chmod(os.path.join(root, "docs/notes.txt"), 0o644)


CASES = [
    "*.C",
    "*.*",
    "*.* /F",
    "*.* /F /U",
    "*.TXT /N",
    "L*.? /U /N",
    "*.* /Z /F",
    "README",
    "C:\\src\\*.C",  # a typed directory shows as typed on Linux, lower case on DOS
    "\\docs\\*.* /F",
    "*.C *.H /U",
]


@pytest.mark.parametrize("tail", CASES)
def test_same_report(tree, tail):
    description = "\n".join(describe(tree) + ["tail  " + tail]) + "\n"
    scripted = subprocess.run([SCRIPTED], input=description.encode(), capture_output=True, timeout=30)
    real = subprocess.run(
        [VESKO] + tail.split(),
        cwd=tree,
        env=dict(ENV, VESKO_DRIVES="C=" + tree),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        start_new_session=True,
        timeout=30,
    )
    assert real.returncode == scripted.returncode == 0
    assert b"file(s) found" in real.stdout
    assert real.stdout.decode("latin-1") == scripted.stdout.decode("latin-1")
