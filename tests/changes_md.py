"""CHANGES.md as the packages' changelogs read it: versions, each with its
entries in groups, and the groups each program's changelog takes."""

import os
import re

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GROUPS = {"Every program": "EVERY", "Linux and Windows": "LONGNAMES", "Linux (vesko)": "LINUX",
          "Windows (vesko.exe)": "WINDOWS", "DOS (VESKO.COM)": "DOS"}
FOR_PROGRAM = {"LINUX": ["EVERY", "LONGNAMES", "LINUX"], "WINDOWS": ["EVERY", "LONGNAMES", "WINDOWS"],
               "DOS": ["EVERY", "DOS"]}


def versions():
    """[(version, date, {group key: [entry lines]})], newest first; an
    entry is the list of its lines without the "- " or the indent."""
    with open(os.path.join(REPO, "CHANGES.md")) as f:
        lines = f.read().split("\n")
    found, group, entry = [], None, None
    for line in lines:
        heading = re.match(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", line)
        if heading:
            found.append((heading.group(1), heading.group(2), {key: [] for key in GROUPS.values()}))
            group, entry = None, None
        elif not found:
            continue
        elif line.startswith("### "):
            group, entry = GROUPS[line[4:]], None
        elif line.startswith("- "):
            entry = [line[2:]]
            found[-1][2][group].append(entry)
        elif line.startswith("  ") and entry is not None:
            entry.append(line[2:])
        else:
            entry = None
    return found


def entries_for(program, version=None):
    """The entries one program's changelog takes, each as one line of words,
    Markdown's code quotes left out: of one version, or of all."""
    result = []
    for v, _, groups in versions():
        if version is None or v == version:
            for key in FOR_PROGRAM[program]:
                result += [" ".join(" ".join(e).replace("`", "").split()) for e in groups[key]]
    return result


def plain_text(program, title, extra=None):
    """The changelog of one program as its package holds it (LF line ends):
    `extra`, an entry's lines, is added to the newest version's."""
    text = title + "\n"
    for n, (version, date, groups) in enumerate(versions()):
        entries = [e for key in FOR_PROGRAM[program] for e in groups[key]]
        if n == 0 and extra:
            entries.append(extra)
        if not entries:
            continue
        heading = "%s (%s)" % (version, date)
        text += "\n%s\n%s\n" % (heading, "-" * len(heading))
        for e in entries:
            text += "- " + "\n  ".join(e).replace("`", "") + "\n"
    return text
