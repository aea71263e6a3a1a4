"""Completion of vesko's options in bash, zsh and fish: the options of the
real usage screen, in both forms, with its descriptions where the shell
shows them, matched without regard to case; nothing for file
names."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import REPO, run_without_terminal
from shells import ShellSession, plain_text

COMPLETIONS = os.path.join(REPO, "completions")
BASH_FILE = os.path.join(COMPLETIONS, "vesko.bash")
FISH_FILE = os.path.join(COMPLETIONS, "vesko.fish")


@pytest.fixture
def cwd():
    """A working directory holding files a file-name completion would offer."""
    where = tempfile.mkdtemp(prefix="vesko-compl-", dir="/tmp")
    for name in ("foo.c", "foo.h"):
        open(os.path.join(where, name), "w").close()
    yield where
    shutil.rmtree(where, ignore_errors=True)


def dash(option):
    return "-" + option[1:]


# ---- bash ---------------------------------------------------------------

def bash_complete(words, cwd):
    """COMPREPLY of the completion function for the command line `words`,
    the last of which is the word being completed."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
              '_vesko vesko "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    run = subprocess.run(["bash", "--norc", "-c", script, "bash", BASH_FILE] + words,
                         cwd=cwd, capture_output=True, text=True, timeout=30)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    return [line for line in run.stdout.split("\n") if line]


def test_bash_registers_the_function_without_file_name_completion():
    run = subprocess.run(["bash", "--norc", "-c", 'source "$1" && complete -p vesko',
                          "bash", BASH_FILE], capture_output=True, text=True, timeout=30)
    assert run.returncode == 0 and run.stderr == ""
    assert run.stdout.strip() == "complete -F _vesko vesko"


@pytest.mark.parametrize("words, expected", [
    (["vesko", "/C"], ["/C1", "/CD"]),
    (["vesko", "/c"], ["/C1", "/CD"]),
    (["vesko", "-c"], ["-C1", "-CD"]),
    (["vesko", "*.c", "/d"], ["/D", "/DY"]),
    (["vesko", "/dy"], ["/DY"]),
    (["vesko", "/x"], []),
    (["vesko", "fo"], []),
    (["vesko", "/cd", "*."], []),
    (["vesko", "--"], ["--help", "--null", "--version"]),
    (["vesko", "--v"], ["--version"]),
    (["vesko", "*.c", "--"], ["--null"]),
])
def test_bash_offers_matching_options_only(cwd, words, expected):
    assert bash_complete(words, cwd) == expected


@pytest.mark.parametrize("word, form", [("/", lambda o: o), ("", lambda o: o), ("-", dash)])
def test_bash_offers_every_option_of_the_usage_screen(cwd, usage_options, word, form):
    offered = bash_complete(["vesko", word], cwd)
    assert sorted(offered) == sorted(form(o) for o, _ in usage_options)


# ---- fish ---------------------------------------------------------------

def fish_complete(line, cwd):
    """What fish offers at the end of `line`: {candidate: description}."""
    run = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]',
                          FISH_FILE, line], cwd=cwd, capture_output=True, text=True, timeout=30)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    offered = {}
    for entry in run.stdout.split("\n"):
        if entry:
            name, _, description = entry.partition("\t")
            offered[name] = description
    return offered


@pytest.mark.parametrize("line, form", [("vesko /", lambda o: o), ("vesko ", lambda o: o),
                                        ("vesko *.c -", dash)])
def test_fish_offers_every_option_with_its_description(cwd, usage_options, line, form):
    expected = {form(o): d for o, d in usage_options}
    if line.endswith("-"):  # a dash begins the long option too
        expected["--null"] = "Only the paths of the matches, each ended by a NUL"
    assert fish_complete(line, cwd) == expected


@pytest.mark.parametrize("line, expected", [
    ("vesko /c", ["/C1", "/CD"]),
    ("vesko -d", ["-D", "-DY"]),
    ("vesko fo", []),
    ("vesko /cd *.", []),
    ("vesko --", ["--help", "--null", "--version"]),
    ("vesko *.c --", ["--null"]),
])
def test_fish_offers_matching_options_only(cwd, line, expected):
    assert sorted(fish_complete(line, cwd)) == expected


# ---- zsh ----------------------------------------------------------------

@pytest.fixture
def zsh(cwd):
    """Interactive zsh with the completion system, the completion and the
    shell function loaded, as a user's ~/.zshrc would."""
    env = {"PATH": "/usr/bin:/bin", "HOME": cwd, "TERM": "xterm", "LANG": "C.UTF-8",
           "VESKO_DRIVES": "C=%s" % cwd}
    sh = ShellSession("zsh", env, cwd)
    sh.run("fpath=(%s $fpath); autoload -Uz compinit; compinit -u -D" % COMPLETIONS)
    sh.run("source %s" % os.path.join(REPO, "shell", "vesko.zsh"))
    yield sh
    sh.close()


LISTED = re.compile(r"^([/-][A-Z0-9]+)\s+--\s+(\S.*?)\s*$", re.M)


def zsh_listing(sh, typed, last_description, tabs=1):
    """The completion list zsh shows for `typed` followed by Tab."""
    sh.send(typed + "\t" * tabs)
    shown = plain_text(sh.wait_for(re.escape(last_description.encode())))
    sh.send("\x15")  # Ctrl-U: the line is dropped
    sh.finish()
    return dict(LISTED.findall(shown))


def test_zsh_lists_every_option_with_its_description(zsh, usage_options):
    last = sorted(usage_options)[-1][1]
    assert zsh_listing(zsh, "vesko /", last) == dict(usage_options)


def test_zsh_lists_the_options_that_match_without_regard_to_case(zsh, usage_options):
    descriptions = dict(usage_options)
    # The first Tab puts the common -C in place, the second lists.
    assert zsh_listing(zsh, "vesko -c", descriptions["/CD"], tabs=2) == {
        "-C1": descriptions["/C1"], "-CD": descriptions["/CD"]}


@pytest.mark.parametrize("typed, runs", [
    ("vesko --v", "--version"),
    ("vesko /z", "/Z"),   # the one option that fits, in upper case
    ("vesko fo", "fo"),   # no file name: foo.c and foo.h stay unoffered
])
def test_zsh_completes_the_word_the_command_then_gets(zsh, typed, runs):
    # What the line holds after Tab is what the command receives on Enter;
    # the function behind the alias is replaced by one that shows it.
    zsh.run("__vesko() { print -r -- \"ARGS:$*:\" }")
    zsh.send(typed + "\t")
    zsh.send("\r")
    out = zsh.finish()
    found = re.findall(r"ARGS:(.*):", out)
    assert found and found[-1].strip() == runs, out


def test_the_long_options_offered_are_the_programs(cwd, vesko_bin):
    offered = bash_complete(["vesko", "--"], cwd)
    assert offered == ["--help", "--null", "--version"]
    # The search of --null in the small folder, not over the whole host.
    env = {"PATH": "/usr/bin:/bin", "LANG": "C", "VESKO_DRIVES": "C=%s" % cwd}
    for option in offered:
        run = run_without_terminal([vesko_bin, option] + (["*.none"] if option == "--null" else []), env, cwd)
        assert run.returncode == 0, (option, run.stderr)
    # And nothing else long: the program refuses it like a DOS option.
    assert run_without_terminal([vesko_bin, "--verbose"]).returncode == 1
