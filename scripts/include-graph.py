#!/usr/bin/env python3
"""Draws the include graph of the core and the platform layer, and checks it:

- nothing in platform/ includes the core (common/, cmdline/, driver/,
  search/, report/): the core depends on the platform interface, never the
  other way; the one exception is the scripted platform's test API, which
  runs the core in-process and resets its state between runs;
- common/ includes only common/ and platform/: the run end (terminate,
  ioFailure) sits below the subsystems, so ending a run never reaches back
  into the driver;
- no header includes itself through others.

    scripts/include-graph.py          check; exit status 1 on any arrow that breaks a rule
    scripts/include-graph.py --dot    the graph in Graphviz form on standard output
    scripts/include-graph.py --root DIR   the tree at DIR instead of this one
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = ("common", "cmdline", "driver", "search", "report")
SCANNED = CORE + ("platform",)
# The test API of the scripted platform, not a backend's own code.
CORE_ALLOWED = {"platform/scripted/testapi.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def graph(root):
    edges = {}
    for top in SCANNED:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".inc", ".S"):
                continue
            name = path.relative_to(root).as_posix()
            edges[name] = INCLUDE.findall(path.read_text(errors="replace"))
    return edges


def cycles(edges):
    found, state = [], {}

    def visit(node, trail):
        state[node] = 1
        for nxt in edges.get(node, ()):
            if state.get(nxt) == 1:
                found.append(trail[trail.index(nxt):] + [nxt])
            elif nxt in edges and nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for node in edges:
        if node not in state:
            visit(node, [node])
    return found


def problems(edges):
    out = []
    for src, targets in edges.items():
        top = src.split("/")[0]
        for dst in targets:
            dtop = dst.split("/")[0]
            if top == "platform" and dtop in CORE and src not in CORE_ALLOWED:
                out.append(f"{src} includes {dst}: platform/ must not depend on the core")
            if top == "common" and dtop in CORE and dtop != "common":
                out.append(f"{src} includes {dst}: common/ must not depend on the subsystems above it")
    for cycle in cycles(edges):
        out.append("include cycle: " + " -> ".join(cycle))
    return out


def main():
    args = sys.argv[1:]
    root = pathlib.Path(args[args.index("--root") + 1]) if "--root" in args else ROOT
    edges = graph(root)
    if "--dot" in args:
        print("digraph includes {")
        for src, targets in edges.items():
            for dst in targets:
                print(f'  "{src}" -> "{dst}";')
        print("}")
        return 0
    found = problems(edges)
    for line in found:
        print(line, file=sys.stderr)
    print(f"{len(edges)} files, {sum(len(t) for t in edges.values())} includes, {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
