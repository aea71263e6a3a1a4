"""`cmake --install` of the build tree into a scratch DESTDIR: every file
where it belongs, the man page compressed, readable by man and lint-clean,
documenting every option of the usage screen, and the shell functions and
completions loadable from where they were installed."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import REPO, run_without_terminal

# Installed path under the prefix -> the source it is a copy of.
COPIES = {
    "share/vesko/shell/vesko.bash": "shell/vesko.bash",
    "share/vesko/shell/vesko.zsh": "shell/vesko.zsh",
    "share/vesko/shell/vesko.fish": "shell/vesko.fish",
    "share/bash-completion/completions/vesko": "completions/vesko.bash",
    "share/zsh/vendor-completions/_vesko": "completions/_vesko",
    "share/fish/vendor_completions.d/vesko.fish": "completions/vesko.fish",
}
MAN_PAGE = "share/man/man1/vesko.1.gz"
DOCS = {"share/doc/vesko/copyright", "share/doc/vesko/changelog.gz"}


@pytest.fixture(scope="module")
def prefix(build_dir):
    """The /usr of a fresh install into a scratch DESTDIR."""
    destdir = tempfile.mkdtemp(prefix="vesko-destdir-", dir="/tmp")
    env = dict(os.environ, DESTDIR=destdir)
    run = subprocess.run(["cmake", "--install", build_dir, "--prefix", "/usr"],
                         env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    yield os.path.join(destdir, "usr")
    shutil.rmtree(destdir, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_every_file_is_where_it_belongs_and_nothing_else(prefix, vesko_bin):
    found = set()
    for top, _, files in os.walk(os.path.dirname(prefix)):
        found.update(os.path.relpath(os.path.join(top, f), prefix) for f in files)
    assert found == set(COPIES) | {"bin/vesko", MAN_PAGE} | DOCS
    for installed, source in COPIES.items():
        assert read(os.path.join(prefix, installed)) == read(os.path.join(REPO, source)), installed
        assert os.stat(os.path.join(prefix, installed)).st_mode & 0o777 == 0o644, installed
    assert read(os.path.join(prefix, "bin/vesko")) == read(vesko_bin)
    assert os.access(os.path.join(prefix, "bin/vesko"), os.X_OK)


def built_version_and_date():
    """The version the build hands out and its date in CHANGES.md."""
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        version = re.search(r"^project\(vesko VERSION (\S+)", f.read(), re.M).group(1)
    with open(os.path.join(REPO, "CHANGES.md")) as f:
        date = re.search(r"^## %s \((\d{4}-\d\d-\d\d)\)$" % re.escape(version), f.read(), re.M).group(1)
    return version, date


def test_man_page_is_the_source_compressed_reproducibly(prefix):
    packed = read(os.path.join(prefix, MAN_PAGE))
    version, date = built_version_and_date()
    source = read(os.path.join(REPO, "man", "vesko.1")).decode()
    expected = source.replace("@VESKO_VERSION@", version).replace("@VESKO_DATE@", date)
    assert gzip.decompress(packed).decode() == expected
    # gzip -n: no file name (flag bit 3) and no time stamp in the header.
    assert packed[3] & 0x08 == 0
    assert packed[4:8] == b"\0\0\0\0"
    assert packed[8] == 2  # -9: maximum compression


def test_man_page_lints_clean(prefix, tmp_path):
    page = tmp_path / "vesko.1"
    page.write_bytes(gzip.decompress(read(os.path.join(prefix, MAN_PAGE))))
    for argv in (["mandoc", "-Tlint", str(page)],
                 ["groff", "-ww", "-man", "-Tutf8", "-z", str(page)]):
        run = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        assert (run.returncode, run.stdout, run.stderr) == (0, "", ""), argv
    # As a user checks it: man's own warnings (groff's) on stderr, none.
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "MANWIDTH": "80", "HOME": "/nonexistent"}
    run = subprocess.run(["man", "--warnings", "-l", str(page)], env=env, capture_output=True,
                         text=True, timeout=60)
    assert (run.returncode, run.stderr) == (0, ""), run.stderr
    assert "VESKO" in run.stdout


def rendered_man_page(prefix):
    """`man vesko` as a user reads it, the page found in the installed tree."""
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "MANPAGER": "cat",
           "MANWIDTH": "80", "HOME": "/nonexistent"}
    run = subprocess.run(["man", "--manpath=%s" % os.path.join(prefix, "share", "man"), "vesko"],
                         env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return run.stdout


def section(text, title):
    found = re.search(r"^%s\n(.*?)(?=^[A-Z][A-Z ]+\n)" % title, text, re.S | re.M)
    assert found, "no %s section" % title
    return found.group(1)


def test_man_finds_the_page_and_shows_name_and_synopsis(prefix):
    text = rendered_man_page(prefix)
    assert "vesko - find files by DOS name and wildcard" in section(text, "NAME")
    assert ("VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]"
            in section(text, "SYNOPSIS"))


def test_man_page_documents_every_option_of_the_usage_screen(prefix, usage_options):
    options = section(rendered_man_page(prefix), "OPTIONS")
    for option, description in usage_options:
        entry = re.search(r"^ {7}%s, -%s\b(.*?)(?=^ {7}\S)" % (option, option[1:]), options, re.S | re.M)
        assert entry, "%s is not in OPTIONS" % option
        words = " ".join(entry.group(1).split())
        assert description.lower() in words.lower(), (option, words)


def test_man_page_names_the_authors_and_the_license(prefix):
    text = rendered_man_page(prefix)
    assert " ".join(section(text, "AUTHORS").split()) == "The VESKO developers."
    copyright_ = " ".join(section(text, "COPYRIGHT").split())
    assert copyright_.startswith("Copyright © 2026 The VESKO developers.")
    assert "MIT License" in copyright_ and "LICENSE" in copyright_


@pytest.mark.parametrize("shell, check", [
    ("bash", ["bash", "--norc", "-c", 'source "$1" && alias vesko && type -t __vesko', "bash"]),
    ("zsh", ["zsh", "-f", "-c", 'source "$1" && alias vesko && whence -w __vesko', "zsh"]),
    ("fish", ["fish", "--no-config", "-c", "source $argv[1]; and functions -q vesko; and echo ok"]),
])
def test_installed_shell_functions_load(prefix, shell, check):
    run = subprocess.run(check + [os.path.join(prefix, "share/vesko/shell/vesko." + shell)],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    assert run.stdout.strip().splitlines()[-1] in ("function", "__vesko: function", "ok")


def test_bash_completion_loads_the_installed_file_by_itself(prefix):
    # bash-completion finds completions in XDG_DATA_DIRS when the command
    # is first completed.
    env = {"PATH": "/usr/bin:/bin", "XDG_DATA_DIRS": os.path.join(prefix, "share"),
           "HOME": "/nonexistent"}
    run = subprocess.run(
        ["bash", "--norc", "-c", "source /usr/share/bash-completion/bash_completion; "
         "__load_completion vesko && complete -p vesko"],
        env=env, capture_output=True, text=True, timeout=30)
    assert run.stdout.strip() == "complete -F _vesko vesko", run.stderr


def test_zsh_completion_system_finds_the_installed_file(prefix):
    script = ('fpath=(%s $fpath); autoload -Uz compinit; compinit -u -D; '
              'print -r -- "${_comps[vesko]} ${_comps[__vesko]}"'
              % os.path.join(prefix, "share/zsh/vendor-completions"))
    run = subprocess.run(["zsh", "-f", "-c", script], capture_output=True, text=True,
                         timeout=30, env={"PATH": "/usr/bin:/bin", "HOME": "/nonexistent"})
    assert run.stdout.strip() == "_vesko _vesko", run.stderr


def test_fish_finds_the_installed_completion(prefix):
    # fish loads a completion only for a command that exists.
    script = ("set fish_complete_path %s $fish_complete_path; function vesko; end; "
              'complete -C "vesko /c"' % os.path.join(prefix, "share/fish/vendor_completions.d"))
    run = subprocess.run(["fish", "--no-config", "-c", script], capture_output=True,
                         text=True, timeout=30)
    assert sorted(line.split("\t")[0] for line in run.stdout.splitlines()) == ["/C1", "/CD"], run.stderr


def test_installed_binary_shows_the_usage_screen_without_a_terminal(prefix):
    run = run_without_terminal([os.path.join(prefix, "bin", "vesko")])
    assert run.returncode == 0
    assert run.stdout == b""
    assert b"Command Syntax:" in run.stderr


def test_man_page_names_the_version_the_build_hands_out(prefix):
    # The version is written once, in the top CMakeLists.txt, and its date
    # once, in CHANGES.md; the build puts both into the page.
    version, date = built_version_and_date()
    page = gzip.decompress(read(os.path.join(prefix, MAN_PAGE))).decode()
    assert re.search(r'^\.TH VESKO 1 (\S+) "VESKO (\S+)"', page, re.M).groups() == (date, version)
    assert re.findall(r"^\.B VESKO (\S+)$", page, re.M) == [version]
    assert "@VESKO_" not in page
    source = read(os.path.join(REPO, "man", "vesko.1")).decode()
    assert version not in re.findall(r"VESKO (\S+)", source)
