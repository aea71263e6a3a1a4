#!/usr/bin/env python3
"""How long `vesko /B` waits for a slow terminal.

Runs the program in a pseudo-terminal (80x25) whose cursor-position answers
come back only after a delay, as over a remote connection: this proxy
answers each ESC[6n itself, after the delay, with a plausible row (the one
above the bottom). The program lists MATCHES files with the page pause and
its report on the terminal; a space is sent at every "Pause / Esc quits".

    bench/terminal-latency.py [--binary build/vesko] [--matches 1000]
                              [--delay-ms 50] [--runs 3]

Prints, per run: the wall time, the queries, the pauses and the time spent
waiting for the terminal (from each query to its answer).
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

QUERY = b"\x1b[6n"
PROMPT = b"Pause / Esc quits"
ROWS, COLUMNS = 25, 80


def make_tree(root, matches):
    for i in range(matches):
        where = os.path.join(root, "dir%02d" % (i % 10))
        os.makedirs(where, exist_ok=True)
        open(os.path.join(where, "f%04d.dat" % i), "w").close()


def run_once(binary, root, delay):
    pid, master = pty.fork()
    if pid == 0:
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LANG": "C", "VESKO_DRIVES": "C=" + root}
        os.chdir(root)
        os.execve(binary, [binary, "*.dat", "/B"], env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    start = time.monotonic()
    seen = b""  # the tail of the output, for patterns split between reads
    answers = []  # times at which queries are due to be answered
    queries = pauses = 0
    waited = 0.0
    alive = True
    while alive or answers:
        now = time.monotonic()
        while answers and answers[0] <= now:
            due = answers.pop(0)
            os.write(master, b"\x1b[%d;1R" % (ROWS - 1))
            waited += time.monotonic() - (due - delay)
        timeout = max(0.0, answers[0] - now) if answers else 1.0
        if not alive:
            time.sleep(timeout)
            continue
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            data = b""
        if not data:
            alive = False
            answers.clear()
            continue
        text = seen + data
        new_queries = text.count(QUERY) - seen.count(QUERY)
        new_pauses = text.count(PROMPT) - seen.count(PROMPT)
        for _ in range(new_queries):
            answers.append(time.monotonic() + delay)
        queries += new_queries
        pauses += new_pauses
        if new_pauses:
            os.write(master, b" " * new_pauses)
        seen = text[-len(PROMPT):]
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return {
        "wall": time.monotonic() - start,
        "queries": queries,
        "pauses": pauses,
        "waited": waited,
        "exit": os.waitstatus_to_exitcode(status),
    }


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(here, "build", "vesko"))
    parser.add_argument("--matches", type=int, default=1000)
    parser.add_argument("--delay-ms", type=float, default=50)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="vesko-latency-")
    try:
        make_tree(root, args.matches)
        print("%s: %d matches, /B, answers delayed %g ms, %dx%d"
              % (args.binary, args.matches, args.delay_ms, COLUMNS, ROWS))
        for n in range(args.runs):
            r = run_once(os.path.abspath(args.binary), root, args.delay_ms / 1000.0)
            print("run %d: wall %.2f s, %d queries, %d pauses, %.2f s waiting for the terminal, exit %d"
                  % (n + 1, r["wall"], r["queries"], r["pauses"], r["waited"], r["exit"]))
            if r["exit"] != 0:
                return 1
    finally:
        shutil.rmtree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
