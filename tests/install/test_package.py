"""The Debian package that cpack builds from the build tree: its contents,
its control fields, lintian's and apt's view of it, its copyright file and
changelog, and the program and man page it installs, unpacked into a
scratch root."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

from conftest import REPO, run_without_terminal

sys.path.insert(0, os.path.join(REPO, "tests"))
import changes_md  # noqa: E402

FILES = {
    "usr/bin/vesko": "-rwxr-xr-x",
    "usr/share/man/man1/vesko.1.gz": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.bash": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.zsh": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.fish": "-rw-r--r--",
    "usr/share/bash-completion/completions/vesko": "-rw-r--r--",
    "usr/share/zsh/vendor-completions/_vesko": "-rw-r--r--",
    "usr/share/fish/vendor_completions.d/vesko.fish": "-rw-r--r--",
    "usr/share/doc/vesko/copyright": "-rw-r--r--",
    "usr/share/doc/vesko/changelog.gz": "-rw-r--r--",
}


@pytest.fixture(scope="module")
def package(build_dir):
    out = tempfile.mkdtemp(prefix="vesko-deb-", dir="/tmp")
    run = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                          "-B", out], cwd=build_dir, capture_output=True, text=True, timeout=240)
    assert run.returncode == 0, run.stdout + run.stderr
    debs = glob.glob(os.path.join(out, "vesko_*.deb"))
    assert len(debs) == 1, os.listdir(out)
    yield debs[0]
    shutil.rmtree(out, ignore_errors=True)


@pytest.fixture(scope="module")
def unpacked(package):
    root = tempfile.mkdtemp(prefix="vesko-root-", dir="/tmp")
    subprocess.run(["dpkg", "-x", package, root], check=True, timeout=60)
    yield root
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="module")
def version(vesko_bin):
    """The version the program itself shows in its banner."""
    banner = run_without_terminal([vesko_bin]).stderr.decode()
    found = re.search(r"VESKO  Ver\. (\S+)", banner)
    assert found, banner
    return found.group(1)


def field(package, name):
    run = subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True, timeout=30)
    assert run.returncode == 0, run.stderr
    return run.stdout.rstrip("\n")


def test_contents_are_the_installed_files_owned_by_root(package):
    listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True,
                             check=True, timeout=30).stdout
    files = {}
    for line in listing.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        assert owner == "root/root", line
        path = path[2:] if path.startswith("./") else path
        if not mode.startswith("d"):
            files[path] = mode
        else:
            assert mode == "drwxr-xr-x", line
    assert files == FILES


def test_control_fields(package, version):
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    assert os.path.basename(package) == "vesko_%s_%s.deb" % (version, arch)
    assert field(package, "Package") == "vesko"
    assert field(package, "Version") == version
    assert field(package, "Architecture") == arch
    assert field(package, "Section") == "utils"
    assert re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", field(package, "Maintainer"))
    summary, _, long_text = field(package, "Description").partition("\n")
    assert "file locator" in summary and long_text.strip()
    # Computed from the binary by dpkg-shlibdeps: the C library at least.
    assert re.search(r"\blibc6 \(>= [0-9.]+\)", field(package, "Depends"))


DPKG_STATUS = "/var/lib/dpkg/status"


def status_without_vesko(text):
    """The paragraphs of a dpkg status file, less those of a vesko package
    the machine may have installed (of any version)."""
    paragraphs = text.split("\n\n")
    kept = [p for p in paragraphs if not re.search(r"^Package: vesko$", p, re.M)]
    return "\n\n".join(kept)


def test_status_without_vesko_drops_only_its_paragraph():
    text = ("Package: libc6\nStatus: install ok installed\nVersion: 2.36\n\n"
            "Package: vesko\nStatus: install ok installed\nVersion: 9.9\n\n"
            "Package: vesko-extra\nDepends: libc6\n")
    assert status_without_vesko(text) == ("Package: libc6\nStatus: install ok installed\nVersion: 2.36\n\n"
                                          "Package: vesko-extra\nDepends: libc6\n")


@pytest.fixture
def scratch_status(tmp_path):
    """The machine's dpkg status as it would be without vesko: apt then
    answers for this package whether or not (and in whichever version) the
    machine has one installed."""
    with open(DPKG_STATUS) as f:
        text = f.read()
    path = tmp_path / "status"
    path.write_text(status_without_vesko(text))
    return str(path)


def test_apt_would_install_it_with_what_is_installed(package, scratch_status):
    run = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends",
                          "-o", "Dir::State::status=" + scratch_status, package],
                         capture_output=True, text=True, timeout=120,
                         env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C"})
    assert run.returncode == 0, run.stdout + run.stderr
    assert re.search(r"^Inst vesko ", run.stdout, re.M), run.stdout
    assert re.search(r"^Conf vesko ", run.stdout, re.M), run.stdout


def test_installed_program_shows_its_usage_on_stderr_without_a_terminal(unpacked, version):
    run = run_without_terminal([os.path.join(unpacked, "usr", "bin", "vesko")])
    assert run.returncode == 0
    assert run.stdout == b""
    text = run.stderr.decode()
    assert "VESKO  Ver. %s" % version in text
    assert "VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]" in text
    assert "/I   :  Ignore Environment Variable" in text


def test_installed_man_page_reads_with_man(unpacked):
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "MANPAGER": "cat", "MANWIDTH": "80",
           "HOME": "/nonexistent"}
    run = subprocess.run(["man", "--manpath=%s" % os.path.join(unpacked, "usr", "share", "man"),
                          "vesko"], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("VESKO(1)")
    assert "EXIT STATUS" in run.stdout


def test_lintian_finds_no_error_and_no_warning(package):
    # Info and pedantic tags are shown but allowed; running as root only
    # adds a remark on stderr.
    run = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on", "error,warning",
                          package], capture_output=True, text=True, timeout=240,
                         env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"})
    assert run.returncode == 0, run.stdout + run.stderr
    tags = [line for line in run.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
    assert not [t for t in tags if t[0] in "EW"], run.stdout


def dep5_paragraphs(text):
    """The paragraphs of a machine-readable copyright file as dicts; a
    field's continuation lines are kept with their leading blank removed,
    " ." read as an empty line."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith(" "):
                fields[name] += "\n" + ("" if line == " ." else line[1:])
            else:
                name, _, value = line.partition(":")
                assert name not in fields, block
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def test_copyright_file_is_machine_readable_and_holds_the_license(unpacked):
    with open(os.path.join(unpacked, "usr/share/doc/vesko/copyright")) as f:
        header, files, license_ = dep5_paragraphs(f.read())
    assert header["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    assert header["Upstream-Name"] == "VESKO"
    assert files["Files"] == "*"
    assert files["Copyright"] == "2026 The VESKO developers"
    assert files["License"] == license_["License"].split("\n")[0] == "Expat"
    with open(os.path.join(REPO, "LICENSE")) as f:
        title, _, notice, _, text = f.read().split("\n", 4)
    assert (title, notice) == ("MIT License", "Copyright (c) 2026 The VESKO developers")
    assert license_["License"].split("\n", 1)[1] == text.rstrip("\n")


def changes_of(version):
    """The entries of `version` in CHANGES.md that the Linux program's
    changelog takes, each as one line of words, Markdown's code quotes left
    out."""
    entries = changes_md.entries_for("LINUX", version)
    assert entries, "CHANGES.md has no %s" % version
    return entries


def test_changelog_is_changes_md_as_a_debian_changelog(unpacked, package, version):
    path = os.path.join(unpacked, "usr/share/doc/vesko/changelog.gz")
    with open(path, "rb") as f:
        packed = f.read()
    # gzip -9n: maximum compression, no file name, no time stamp.
    assert (packed[3] & 0x08, packed[4:8], packed[8]) == (0, b"\0\0\0\0", 2)
    parsed = subprocess.run(["dpkg-parsechangelog", "-l", "-"], input=gzip.decompress(packed),
                            capture_output=True, timeout=30)
    assert parsed.returncode == 0 and parsed.stderr == b"", parsed.stderr
    fields = dict(re.findall(r"^(\S+): (.*)$", parsed.stdout.decode(), re.M))
    assert fields["Source"] == "vesko"
    assert fields["Version"] == version
    assert fields["Maintainer"] == field(package, "Maintainer")
    changes = " ".join(parsed.stdout.decode().split("Changes:", 1)[1].split())
    for entry in changes_of(version):
        assert "* " + entry in changes
