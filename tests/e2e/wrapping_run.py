"""A run in a pseudo-terminal whose screen wraps a wide character as
terminals do and records what each erase found: for the tests of the
terminal's width, its size and its kind."""

import pyte
from pyte import modes as mo
from wcwidth import wcwidth

import harness


class WrappingScreen(harness.Screen):
    """A screen that wraps as terminals do a wide character that does not
    fit in the last column: that column stays empty."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.erased = []

    def draw(self, data):
        for char in data:
            if wcwidth(char) == 2 and self.cursor.x == self.columns - 1 and mo.DECAWM in self.mode:
                self.carriage_return()
                self.index()
            super().draw(char)

    # What each erase found on the cursor's row.
    def erase_in_line(self, how=0, private=False):
        self.erased.append(self.row_text(self.cursor.y))
        super().erase_in_line(how, private)

    def erase_in_display(self, how=0, *args, **kwargs):
        self.erased.append(self.row_text(self.cursor.y))
        super().erase_in_display(how, *args, **kwargs)


def start(vesko_bin, args, root, rows=25, columns=80, stdout_to_terminal=False, **env_changes):
    """The program in a pseudo-terminal of this size, read back through a
    WrappingScreen; an environment change to None unsets the variable."""
    env = harness.make_env(root)
    for key, value in env_changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    run = harness.TerminalRun([vesko_bin] + list(args), env, root, rows=rows, columns=columns,
                              stdout_to_terminal=stdout_to_terminal)
    # Nothing has been read yet: the screen can still be exchanged.
    run.screen = WrappingScreen(columns, rows)
    run.stream = pyte.ByteStream(run.screen)
    run.screen.write_process_input = lambda data: run.child.send(data.encode("latin-1"))
    return run
