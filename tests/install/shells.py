"""Interactive bash, zsh and fish in a pseudo-terminal, driven as a user types.

Every command is followed by a sentinel whose typed form differs from its
output (`echo __VESKO""_DONE_3__ $?` prints __VESKO_DONE_3__ and the exit
status), so the output of one command is what stands before the sentinel,
whatever prompt, colours or line editing the shell uses.
"""

import os
import re
import shutil
import signal

import pexpect

PROMPT = b"VSKPROMPT> "

# Typed so that the echo of the line does not read as the prompt itself.
SET_PROMPT = {
    "bash": "PS1='VSK''PROMPT> '",
    "zsh": "PS1='VSK''PROMPT> '; RPS1=''",
    "fish": "function fish_prompt; echo -n 'VSK''PROMPT> '; end; "
            "function fish_right_prompt; end",
}

SHELLS = {
    "bash": ["bash", "--norc", "--noprofile", "-i"],
    "zsh": ["zsh", "-f", "-i"],
    "fish": ["fish", "--no-config", "-i"],
}

ANSI = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|[=>])")


def available(name):
    return shutil.which(SHELLS[name][0]) is not None


def plain_text(data):
    """Terminal output without escape sequences and carriage returns."""
    return ANSI.sub(b"", data).replace(b"\r", b"").decode("utf-8", "replace")


class ShellSession:
    """One interactive shell with a fixed environment and working directory."""

    def __init__(self, name, env, cwd, timeout=15):
        self.name = name
        self.count = 0
        argv = SHELLS[name]
        self.child = pexpect.spawn(argv[0], argv[1:], env=env, cwd=cwd,
                                   dimensions=(25, 80), timeout=timeout)
        self.transcript = b""
        self.last_status = None
        self.sendline(SET_PROMPT[name])
        self.finish()

    def send(self, text):
        self.child.send(text)

    def sendline(self, line):
        self.child.send(line + "\r")

    def _sentinel(self):
        self.count += 1
        status = "$status" if self.name == "fish" else "$?"
        return ("__VESKO_DONE_%d__" % self.count,
                'echo __VESKO""_DONE_%d__ %s' % (self.count, status))

    def wait_for(self, pattern, unless=None):
        """Reads until `pattern` (a regular expression on the raw bytes).
        With `unless`, fails at once when that comes first (the shell's
        prompt: the program ended without writing what was awaited)."""
        patterns = [pattern] + ([unless] if unless else [])
        try:
            which = self.child.expect(patterns)
        except (pexpect.TIMEOUT, pexpect.EOF):
            raise AssertionError("%s: %r never came; output so far:\n%s" % (
                self.name, pattern, plain_text(self.transcript + self.child.before)))
        self.transcript += self.child.before + self.child.after
        if which == 1:
            raise AssertionError("%s: the program ended before %r; output so far:\n%s" % (
                self.name, pattern, plain_text(self.transcript)))
        return self.child.before + self.child.after

    def start(self, line):
        """Types a command line; the prompt before it has been read (by
        `finish`), so that a prompt read later is the one after it."""
        self.sendline(line)

    def wait_for_program(self, pattern):
        """Reads until the program started by `start` writes `pattern`;
        fails as soon as the shell prompts again instead."""
        return self.wait_for(pattern, unless=re.escape(PROMPT))

    def finish(self):
        """Waits for the command line in progress to end, and for the
        prompt after it; returns its output as text and keeps its exit
        status in `last_status`."""
        done, typed = self._sentinel()
        self.sendline(typed)
        out = self.wait_for(re.escape(done.encode()) + rb" (\d+)\s*\n")
        self.last_status = int(self.child.match.group(1))
        self.wait_prompt()  # the next command line then starts afresh
        return plain_text(out)

    def wait_prompt(self):
        """Waits until the shell prompts again, after a program that reads
        the keyboard has ended (typing ahead could reach that program);
        returns the output up to the prompt."""
        return self.wait_for(re.escape(PROMPT))

    def run(self, line):
        """Runs one command line to its end; returns what it printed. The
        line that reads its status is typed only once the shell prompts
        again: vesko reads the keyboard while it runs, and would take it."""
        self.start(line)
        out = self.wait_prompt()
        return plain_text(out) + self.finish()

    def value(self, expression):
        """The value of a shell expression, as `echo` prints it."""
        self.count += 1
        tag = "VAL%d" % self.count
        out = self.run('echo "%s=[%s]"' % (tag, expression))
        found = re.findall(r"%s=\[(.*)\]" % tag, out)
        # The echo of the typed line carries the expression unexpanded.
        found = [f for f in found if f != expression]
        assert found, "%s: no value for %s in:\n%s" % (self.name, expression, out)
        return found[-1]

    def expand(self, words):
        """What the shell makes of the unquoted `words`, as echo prints it."""
        out = self.run('echo VSK""EXP: %s' % words)
        found = re.findall(r"VSKEXP: (.*)", out)
        assert found, "%s: no echo of %s in:\n%s" % (self.name, words, out)
        return found[-1].strip()

    def interrupt(self):
        """What Ctrl-C does: SIGINT to the terminal's foreground process group."""
        os.killpg(os.tcgetpgrp(self.child.child_fd), signal.SIGINT)

    def close(self):
        self.child.close(force=True)
