"""The Debian package that cpack builds from the build tree: its contents,
its control fields, apt's view of it, and the program and man page it
installs, unpacked into a scratch root."""

import glob
import os
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import run_without_terminal

FILES = {
    "usr/bin/vesko": "-rwxr-xr-x",
    "usr/share/man/man1/vesko.1.gz": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.bash": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.zsh": "-rw-r--r--",
    "usr/share/vesko/shell/vesko.fish": "-rw-r--r--",
    "usr/share/bash-completion/completions/vesko": "-rw-r--r--",
    "usr/share/zsh/vendor-completions/_vesko": "-rw-r--r--",
    "usr/share/fish/vendor_completions.d/vesko.fish": "-rw-r--r--",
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


def test_apt_would_install_it_with_what_is_installed(package):
    run = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", package],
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
