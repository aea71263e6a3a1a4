#!/usr/bin/env python3
"""Draws the include and call graph of the core and the platform layer, and
checks that both run down the layers:

- the layers, from the bottom up: platform/; common/; cmdline/ and report/
  beside each other; search/, which hands its matches to report/; driver/.
  A file may include a header of, and call a function defined in, its own
  folder or one below it (MAY_USE), never one above: a lower folder that
  needs a decision from a higher one takes it as a parameter or a return
  value, never as a call declared upward;
- the two exceptions: the core's entry point that the platform interface
  declares ("Provided by the core" in platform/platform.h: a backend's
  start-up calls it), and the scripted platform's test API, which runs the
  core in-process. Any other call from a backend into the core is a call
  up, such as one that would end the run from inside a platform call;
- no header includes itself through others.

Calls are read from the text: a name followed by "(" outside comments and
literals (a member call, after "." or "->", is not a call of a free
function), resolved to the files that define a function of that name at file
scope. A function that is static in a .cpp file is its file's own; where
several files define a name, one that the caller may use is enough.

    scripts/include-graph.py          check; exit status 1 on any arrow that breaks a rule
    scripts/include-graph.py --dot    the graph in Graphviz form on standard output, each
                                      folder a box: includes solid, calls dashed with the
                                      names called
    scripts/include-graph.py --root DIR   the tree at DIR instead of this one
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORE = ("common", "cmdline", "driver", "search", "report")
SCANNED = CORE + ("platform",)
MAY_USE = {
    "platform": {"platform"},
    "common": {"common", "platform"},
    "cmdline": {"cmdline", "common", "platform"},
    "report": {"report", "common", "platform"},
    "search": {"search", "report", "common", "platform"},
    "driver": {"driver", "search", "report", "cmdline", "common", "platform"},
}
# The test API of the scripted platform, not a backend's own code.
CORE_ALLOWED = {"platform/scripted/testapi.cpp"}
INTERFACE = "platform/platform.h"
ENTRY_SECTION = re.compile(r"^//\s*-+\s*Provided by the core.*$", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A function defined at file scope: its head starts in the first column.
DEFINITION = re.compile(
    r"^(?![\s#}])((?:template\s*<[^>;{}]*>\s*)?[^;{}()=]*?)\b([A-Za-z_]\w*)\s*\(([^;{}]*)\)\s*"
    r"(?:const\s*)?(?:noexcept\s*)?\{", re.M)
CALL = re.compile(r"(?<![\w.>:])(?<!->)([A-Za-z_]\w*)\s*\(")
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "alignas", "decltype",
             "static_assert", "defined", "catch", "operator", "noexcept", "asm", "__asm__", "__attribute__"}
SOURCES = (".h", ".cpp", ".inc", ".S")


def top(name):
    return name.split("/")[0]


def files(root):
    for folder in SCANNED:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                yield path.relative_to(root).as_posix(), path.read_text(errors="replace")


def strip(text):
    """The code without comments, string and character literals (their
    quotes kept, so that an include's path is gone as well)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_tree(root):
    """Per file: its includes, the functions it defines (and which of them
    are its own alone), the names it calls."""
    tree = {}
    for name, text in files(root):
        code = strip(text)
        defined, private = set(), set()
        for m in DEFINITION.finditer(code):
            head, fn = m.group(1), m.group(2)
            if fn in NOT_CALLS:
                continue
            defined.add(fn)
            if name.endswith(".cpp") and re.search(r"\bstatic\b", head):
                private.add(fn)
        calls = {m.group(1) for m in CALL.finditer(code)} - NOT_CALLS - defined
        entries = set()
        if name == INTERFACE:
            m = ENTRY_SECTION.search(text)
            if m:
                entries = {c.group(1) for c in CALL.finditer(strip(text[m.end():]))} - NOT_CALLS
        tree[name] = {"includes": INCLUDE.findall(text), "defines": defined, "private": private,
                      "calls": calls, "entries": entries}
    return tree


def entry_points(tree):
    """The core's routines that the platform interface declares."""
    return tree.get(INTERFACE, {}).get("entries", set())


def definers(tree):
    where = {}
    for name, info in tree.items():
        for fn in info["defines"] - info["private"]:
            where.setdefault(fn, set()).add(name)
    return where


def resolved_calls(tree):
    """(caller, callee's file, names) for every call that leaves its file."""
    where = definers(tree)
    edges = {}
    for src, info in tree.items():
        for fn in info["calls"]:
            targets = where.get(fn, set()) - {src}
            if not targets:
                continue
            interface = INTERFACE if fn in tree.get(INTERFACE, {}).get("calls", set()) else None
            if len(targets) > 1 and interface:
                targets = {interface}
            for dst in targets:
                edges.setdefault((src, dst), set()).add(fn)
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


def layer_problem(src, dst):
    """Why src may not use dst, or None."""
    stop, dtop = top(src), top(dst)
    if stop not in MAY_USE or dtop not in MAY_USE or dtop in MAY_USE[stop]:
        return None
    if stop == "platform":
        return "platform/ must not depend on the core"
    return f"{stop}/ must not depend on {dtop}/, above it"


def problems(tree):
    out = []
    for src, info in tree.items():
        if src in CORE_ALLOWED:
            continue
        for dst in info["includes"]:
            why = layer_problem(src, dst)
            if why:
                out.append(f"{src} includes {dst}: {why}")
    entries = entry_points(tree)
    where = definers(tree)
    for src, info in tree.items():
        if src in CORE_ALLOWED:
            continue
        for fn in sorted(info["calls"] - entries):
            targets = sorted(where.get(fn, set()) - {src})
            if not targets or any(layer_problem(src, dst) is None for dst in targets):
                continue
            verb = "declares" if src.endswith(".h") else "calls"
            out.append(f"{src} {verb} {fn}, defined in {targets[0]}: {layer_problem(src, targets[0])}")
    for cycle in cycles({name: info["includes"] for name, info in tree.items()}):
        out.append("include cycle: " + " -> ".join(cycle))
    return out


def dot(tree):
    """The graph with each folder a box of its own (the rooms: the core's
    folders, the platform's shared files, each backend, and the POSIX
    backend's parts), from the top layer down."""
    lines = ["digraph includes {", "  rankdir=TB;", "  node [shape=box, fontsize=10];"]
    rooms = {}
    for name in tree:
        rooms.setdefault(name.rsplit("/", 1)[0], []).append(name)
    counter = [0]

    def room(folder, indent):
        # A folder's box holds its files and the boxes of its sub-folders.
        counter[0] += 1
        lines.append(f'{indent}subgraph "cluster_{counter[0]}" {{')
        lines.append(f'{indent}  label="{folder}/";')
        for name in sorted(rooms.get(folder, [])):
            lines.append(f'{indent}  "{name}" [label="{name.rsplit("/", 1)[1]}"];')
        for inner in sorted(r for r in rooms if r.rsplit("/", 1)[0] == folder and "/" in r):
            room(inner, indent + "  ")
        lines.append(f"{indent}}}")

    for folder in sorted(r for r in rooms if "/" not in r):
        room(folder, "  ")
    for src, info in tree.items():
        for dst in info["includes"]:
            lines.append(f'  "{src}" -> "{dst}";')
    for (src, dst), names in sorted(resolved_calls(tree).items()):
        # A header's declarations of its own folder's functions are no arrow worth drawing.
        if src.endswith(".h") and src.rsplit("/", 1)[0] == dst.rsplit("/", 1)[0]:
            continue
        label = ", ".join(sorted(names))
        lines.append(f'  "{src}" -> "{dst}" [style=dashed, label="{label}"];')
    lines.append("}")
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    root = pathlib.Path(args[args.index("--root") + 1]) if "--root" in args else ROOT
    tree = read_tree(root)
    if "--dot" in args:
        print(dot(tree))
        return 0
    found = problems(tree)
    for line in found:
        print(line, file=sys.stderr)
    includes = sum(len(info["includes"]) for info in tree.values())
    calls = len(resolved_calls(tree))
    print(f"{len(tree)} files, {includes} includes, {calls} call arrows between files, {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
