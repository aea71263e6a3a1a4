#!/usr/bin/env python3
"""Walk speed of vesko beside other finders, on generated trees.

Makes (or reuses) trees of folders pNN/qNNN holding 25 empty files
fileNN.{txt,c,h,dat,md}, then times two workloads on each: '*.zzq', which
matches nothing, and '*.txt', one full report line per folder and file
number. Cold runs drop the page cache before every run (root only); warm
runs go through hyperfine. Each figure is printed beside vesko's ratio to
it. The trees are made by trees.py, the shares mounted by shares.py. See
bench/README.md.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from shares import SSHD, Share, Sshd, build_sharefs, unmount, unmount_leftovers
from trees import (FILES_PER_EXTENSION, SHARE_FILES_PER_EXTENSION, SHARE_FOLDERS, SHARE_PER_PARENT, TREES, log,
                   make_tree, tree_entries)

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

DRIVE = "T"
PRINTF = "%f %s %TD %TH:%TM %h\\n"


# ---- Tools ------------------------------------------------------------------

def build_floor(base):
    source = os.path.join(HERE, "getdents_floor.c")
    binary = os.path.join(base, "getdents_floor")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
        if not cc:
            return None
        subprocess.run([cc, "-O2", "-o", binary, source], check=True)
    return binary


def tools(args, base):
    """Name, and a function of (tree, workload) giving the argv (None: not run)."""
    vesko = os.path.abspath(args.vesko)
    found = [("vesko", lambda tree, w: [vesko, f"{DRIVE}:\\*.{w}"])]
    if args.baseline:
        baseline = os.path.abspath(args.baseline)
        found.append(("base", lambda tree, w: [baseline, f"{DRIVE}:\\*.{w}"]))
    floor = build_floor(base)
    if floor:
        found.append(("floor", lambda tree, w: [floor, tree] if w == "zzq" else None))
    bfs4 = os.environ.get("BFS")
    for name, binary in (("bfs4", bfs4), ("bfs", shutil.which("bfs"))):
        if binary:
            def bfs_argv(tree, w, binary=binary):
                argv = [binary, tree, "-iname", f"*.{w}"]
                return argv + ["-printf", PRINTF] if w == "txt" else argv
            found.append((name, bfs_argv))
    find = shutil.which("find")
    found.append(("find", lambda tree, w: [find, tree, "-iname", f"*.{w}"]
                  + (["-printf", PRINTF] if w == "txt" else [])))
    fd = shutil.which("fdfind") or shutil.which("fd")
    if fd:
        # No -printf: with matches fd prints paths only.
        found.append(("fd", lambda tree, w: [fd, "-u", "-g", f"*.{w}", tree]))
    return [t for t in found if t[0] in args.tools] if args.tools else found


def run_env(tree):
    env = dict(os.environ)
    env.pop("VESKO", None)  # the user's default options would change the report
    env["VESKO_DRIVES"] = f"{DRIVE}={tree}"
    return env


def shell_line(argv):
    return " ".join("'" + a.replace("'", "'\\''") + "'" for a in argv)


# ---- Runs -------------------------------------------------------------------

def can_drop_caches():
    if os.geteuid() != 0:
        return "not root"
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    except OSError as e:
        return f"/proc/sys/vm/drop_caches: {e.strerror}"
    return None


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def cold(tree, workload, selected, runs, output):
    """Medians of runs interleaved round by round, each on a dropped cache."""
    times = {name: [] for name, _ in selected}
    env = run_env(tree)
    for r in range(runs):
        for name, argv_of in selected:
            argv = argv_of(tree, workload)
            if argv is None:
                continue
            drop_caches()
            with open(output, "wb") as out:
                start = time.perf_counter()
                subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, env=env, cwd="/")
                times[name].append(time.perf_counter() - start)
            log(f"  cold {workload} round {r + 1} {name}: {times[name][-1]:.3f} s")
    return {name: statistics.median(t) for name, t in times.items() if t}


def warm(tree, workload, selected, runs, rounds, output, base, warmup=1):
    """Medians from hyperfine, one invocation per round holding every tool;
    with several rounds, each tool's median over the rounds' medians."""
    env = run_env(tree)
    names, commands = [], []
    for name, argv_of in selected:
        argv = argv_of(tree, workload)
        if argv is not None:
            names.append(name)
            commands.append(shell_line(argv) + " > " + shell_line([output]))
    medians = {name: [] for name in names}
    for r in range(rounds):
        export = os.path.join(base, f"hyperfine-{workload}.json")
        subprocess.run(["hyperfine", "--style", "basic", "--warmup", str(warmup), "--runs", str(runs),
                        "--export-json", export] + commands,
                       env=env, cwd="/", check=True, stdout=sys.stderr)
        with open(export) as f:
            results = json.load(f)["results"]
        for name, result in zip(names, results):
            medians[name].append(result["median"])
    return {name: statistics.median(m) for name, m in medians.items()}


def check_counts(tree, selected, folders, output, per_extension=FILES_PER_EXTENSION):
    """One untimed '*.txt' run of each tool: every one must see every match."""
    expected = folders * per_extension
    env = run_env(tree)
    ok = True
    for name, argv_of in selected:
        argv = argv_of(tree, "txt")
        if argv is None:
            continue
        with open(output, "wb") as out:
            subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, env=env, cwd="/", check=True)
        with open(output, "rb") as f:
            lines = [line for line in f.read().split(b"\n") if b"file0" in line and b".txt" in line]
        if len(lines) != expected:
            log(f"{name}: {len(lines)} matches of '*.txt', expected {expected}")
            ok = False
    return ok


# ---- The shares -------------------------------------------------------------

def share_tree_rows(name, tree, args, base, selected, output, rows):
    """The rows of one mounted copy of the share's tree, after its counts
    are checked; False when a tool's count was wrong."""
    ok = check_counts(tree, selected, args.share_folders, os.path.join(base, "count.out"), SHARE_FILES_PER_EXTENSION)
    label_of = {"zzq": "no match", "txt": f"{args.share_folders * SHARE_FILES_PER_EXTENSION} lines"}
    for w in args.workloads.split(","):
        rows.append((f"{name}, {label_of[w]}", warm(tree, w, selected, args.share_runs, args.rounds,
                                                    output, base, warmup=0)))
    return ok


def share_rows(args, base, selected, output):
    """The share's tree behind a delay, with and without entry types: no
    match and full lines, warm (the kernel keeps nothing between requests,
    so cold and warm differ only in the server's own cache)."""
    if not os.path.exists("/dev/fuse") or not shutil.which("fusermount3"):
        sys.exit("FUSE is not available: /dev/fuse and fusermount3 are needed (scripts/install-deps.sh bench)")
    sharefs = build_sharefs(base)
    source = make_tree(base, "share", args.share_folders, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION)
    delay_us = int(args.delay_ms * 1000)
    rows, failed = [], False
    for kind in args.share_listings.split(","):
        typed = kind == "typed"
        with Share(sharefs, source, os.path.join(base, "mnt-" + kind), delay_us, typed) as tree:
            if not share_tree_rows(kind, tree, args, base, selected, output, rows):
                failed = True
    print(f"\nshare of {source}, {args.delay_ms:g} ms a request: {tree_entries(args.share_folders, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION)}"
          f" entries, {os.cpu_count()} CPUs; median seconds, then vesko's time as a multiple of the tool's")
    print(table(rows, [name for name, _ in selected if name != "floor"]), flush=True)
    return failed


def sshfs_rows(args, base, selected, output):
    """The share's tree through sshfs and an sshd of our own: no match and
    full lines, as --share times them."""
    for tool in ("sshfs", "ssh-keygen", "fusermount3"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh bench)")
    if not os.access(SSHD, os.X_OK) or not os.path.exists("/dev/fuse"):
        sys.exit(f"{SSHD} and /dev/fuse are needed (scripts/install-deps.sh bench)")
    source = make_tree(base, "share", args.share_folders, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION)
    rows, failed = [], False
    mountpoint = os.path.join(base, "mnt-sshfs")
    with Sshd(base) as sshd:
        try:
            tree = sshd.mount(source, mountpoint)
            if not share_tree_rows("sshfs", tree, args, base, selected, output, rows):
                failed = True
        finally:
            unmount(mountpoint)
    print(f"\nsshfs of {source} through sshd on 127.0.0.1: "
          f"{tree_entries(args.share_folders, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION)}"
          f" entries, {os.cpu_count()} CPUs; median seconds, then vesko's time as a multiple of the tool's")
    print(table(rows, [name for name, _ in selected if name != "floor"]), flush=True)
    return failed


# ---- Table ------------------------------------------------------------------

def table(rows, names):
    """One line per run: each tool's median in seconds and vesko's ratio to it."""
    width = 16
    lines = ["run".ljust(26) + "".join(n.rjust(width) for n in names)]
    for label, medians in rows:
        line = label.ljust(26)
        for name in names:
            if name not in medians:
                cell = "-"
            elif name == "vesko":
                cell = f"{medians[name]:.3f}"
            elif medians[name] <= 0:
                # Too quick for the timer to see (a tiny tree): no ratio.
                cell = f"{medians[name]:.3f} -"
            else:
                cell = f"{medians[name]:.3f} {medians['vesko'] / medians[name]:.2f}x"
            line += cell.rjust(width)
        lines.append(line)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dir", default=os.path.join(os.environ.get("TMPDIR", tempfile.gettempdir()), "vesko-bench"),
                        help="where the trees are made and kept (default: $TMPDIR/vesko-bench)")
    parser.add_argument("--trees", default="520k,2m",
                        help="comma-separated: 520k, 2m or a number of folders (default: 520k,2m)")
    parser.add_argument("--vesko", default=os.path.join(REPO, "build", "vesko"), help="the program to measure")
    parser.add_argument("--baseline", help="another vesko build, measured beside as 'base' (before and after a change)")
    parser.add_argument("--tools", help="comma-separated subset of vesko,base,floor,bfs4,bfs,find,fd")
    parser.add_argument("--workloads", default="zzq,txt", help="zzq (no match), txt (full lines)")
    parser.add_argument("--runs", type=int, default=10, help="warm runs per tool and round (default 10)")
    parser.add_argument("--rounds", type=int, default=1, help="hyperfine rounds (default 1)")
    parser.add_argument("--cold-runs", type=int, default=3, help="cold runs per tool (default 3)")
    parser.add_argument("--no-cold", action="store_true", help="warm runs only")
    parser.add_argument("--no-warm", action="store_true", help="cold runs only")
    parser.add_argument("--output", help="where the tools write (default /dev/null)")
    parser.add_argument("--make-only", action="store_true", help="make the trees, print their roots, time nothing")
    parser.add_argument("--share", action="store_true",
                        help="the network share instead of the trees: sharefs over a tree of 1,010 folders (root)")
    parser.add_argument("--sshfs", action="store_true",
                        help="the share's tree through sshfs and an sshd of its own on 127.0.0.1 (root, or a user "
                             "allowed to mount FUSE)")
    parser.add_argument("--delay-ms", type=float, default=1.0, help="the share's delay of every request (default 1)")
    parser.add_argument("--share-folders", type=int, default=SHARE_FOLDERS,
                        help=f"folders of the share's tree (default {SHARE_FOLDERS}, 10 files each)")
    parser.add_argument("--share-runs", type=int, default=3, help="runs per tool and row on the share (default 3)")
    parser.add_argument("--share-listings", default="typed,untyped",
                        help="the share's listings: typed (entries carry their type), untyped, or both (default)")
    args = parser.parse_args()
    args.tools = args.tools.split(",") if args.tools else None

    if not args.make_only and not os.access(args.vesko, os.X_OK):
        sys.exit(f"{args.vesko}: not built (scripts/build.sh)")
    if not args.make_only and not args.no_warm and not shutil.which("hyperfine"):
        sys.exit("hyperfine is not installed (scripts/install-deps.sh bench)")
    os.makedirs(args.dir, exist_ok=True)
    base = os.path.abspath(args.dir)
    output = args.output or os.devnull
    selected = tools(args, base)
    names = [name for name, _ in selected]
    workloads = args.workloads.split(",")

    cold_why_not = None if args.no_cold or args.make_only else can_drop_caches()
    if cold_why_not:
        log(f"cold runs skipped: {cold_why_not} (dropping the page cache needs root)")

    unmount_leftovers(base)
    if args.share or args.sshfs:
        if args.make_only:
            print(make_tree(base, "share", args.share_folders, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION))
            return 0
        selected = [(n, a) for n, a in selected if n != "floor"]
        failed = args.share and share_rows(args, base, selected, output)
        failed = (args.sshfs and sshfs_rows(args, base, selected, output)) or failed
        return 1 if failed else 0

    failed = False
    for tree_name in args.trees.split(","):
        folders = TREES.get(tree_name) or int(tree_name)
        tree = make_tree(base, tree_name, folders)
        if args.make_only:
            print(tree)
            continue
        if not check_counts(tree, selected, folders, os.path.join(base, "count.out")):
            failed = True
        rows = []
        label_of = {"zzq": "no match", "txt": f"{folders * FILES_PER_EXTENSION} lines"}
        for w in workloads:
            if not args.no_cold and not cold_why_not:
                rows.append((f"cold, {label_of[w]}", cold(tree, w, selected, args.cold_runs, output)))
        for w in workloads:
            if not args.no_warm:
                rows.append((f"warm, {label_of[w]}", warm(tree, w, selected, args.runs, args.rounds, output, base)))
        print(f"\n{tree}: {tree_entries(folders)} entries, {os.cpu_count()} CPUs; "
              f"median seconds, then vesko's time as a multiple of the tool's")
        print(table(rows, names), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
