"""Runs one command as a job in the foreground of this terminal, as a
job-control shell does, and notes what happens in a control file.

    jobshell.py CONTROL OUTPUT PROGRAM [ARG...]

The job gets its own process group and the terminal; its standard output is
OUTPUT (a file or a FIFO, opened for writing). The control file receives, one
line each: the terminal's name, its modes before the job ("before", as
`stty -g` prints them), the job's pid, its modes and the stop signal each
time the job stops (the shell takes the terminal back, as a shell does, but
leaves its modes alone), "continued" when it goes on, and at the end its
modes ("after") and "exit N" or "signal N". SIGUSR1 to this process gives a
stopped job the terminal back and continues it, like "fg".
"""

import os
import signal
import subprocess
import sys


def modes(flag):
    return subprocess.run(["stty", flag], capture_output=True, text=True).stdout.strip().replace("\n", " ")


def main():
    control, output, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
    log = open(control, "a", buffering=1)

    def note(line):
        log.write(line + "\n")

    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    note("tty " + os.ttyname(0))
    note("before " + modes("-g"))
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        out = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(out, 1)
        os.close(out)
        os.execv(argv[0], argv)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child did it first
    os.tcsetpgrp(0, pid)
    note("pid %d" % pid)

    def foreground(signum, frame):
        os.tcsetpgrp(0, pid)
        os.kill(pid, signal.SIGCONT)

    signal.signal(signal.SIGUSR1, foreground)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())
            note("stopped-modes " + modes("-g"))
            note("stopped-a " + modes("-a"))
            note("stopped %d" % os.WSTOPSIG(status))
        elif os.WIFCONTINUED(status):
            note("continued")
        else:
            os.tcsetpgrp(0, os.getpgrp())
            note("after " + modes("-g"))
            note("after-a " + modes("-a"))
            if os.WIFEXITED(status):
                note("exit %d" % os.WEXITSTATUS(status))
            else:
                note("signal %d" % os.WTERMSIG(status))
            return


if __name__ == "__main__":
    main()
