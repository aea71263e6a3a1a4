"""The report a fixture tree must produce: match lines as the host's entries
give them, the report split into its parts, and the order of a depth-first
walk."""

import os
import stat
import time


def attr_letters(st, name, upper):
    """The attribute text of a non-directory entry as the host maps it."""
    mode = st.st_mode
    letters = [" ",
               "r" if not mode & stat.S_IWUSR else " ",
               "h" if name.startswith(".") else " ",
               "s" if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)) else " ",
               "a" if stat.S_ISREG(mode) else " "]
    text = "".join(letters)
    return text.upper() if upper else text


def shown_name(name, upper=False):
    """A host name as the report shows it: as the host spells it, or in
    upper case with /U (a letter whose upper case is two letters stays)."""
    if not upper:
        return name
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in name)


def columns(text):
    """Display columns of a text: combining marks 0, East Asian wide 2."""
    import unicodedata
    width = 0
    for c in text:
        if unicodedata.category(c) in ("Mn", "Me", "Cf") and c != "\u00ad":
            continue
        width += 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1
    return width


def match_line(name, st, shown_dir, upper=False):
    """The full report line of an entry, laid out column by column from
    the entry's real status."""
    shown = shown_name(name, upper)
    line = " " * max(0, 12 - columns(shown)) + shown + " "
    if stat.S_ISDIR(st.st_mode):
        line += "   <DIR>      " if upper else "   <dir>      "
    else:
        line += str(st.st_size).rjust(8) + attr_letters(st, name, upper) + " "
    t = time.localtime(st.st_mtime)
    line += "%02d/%02d/%s %s:%02d" % (
        t.tm_mon, t.tm_mday, str(t.tm_year).rjust(4), str(t.tm_hour).rjust(5),
        t.tm_min)
    return line + "  " + shown_dir


def shown_dir_of(rel_dir, base="\\", upper=False):
    """The directory column for a host directory relative to the start: the
    typed start as typed (its drive letter in lower case), or in upper case
    with /U, the names below it as the host spells them."""
    typed = base[:1].lower() + base[1:] if base[1:2] == ":" else base
    return ((base.upper() if upper else typed)
            + "".join(shown_name(name, upper) + "\\" for name in rel_dir.split("/") if name))


def size_of(st):
    return 0 if stat.S_ISDIR(st.st_mode) else st.st_size


class Expected:
    """The matches a run must report: per directory column, its lines."""

    def __init__(self, start_host, base="\\", upper=False, names_only=False):
        self.start_host = start_host
        self.base = base
        self.upper = upper
        self.names_only = names_only
        self.by_dir = {}
        self.count = 0
        self.bytes = 0

    def add(self, *rels):
        """Entries by path relative to the start directory ("a/.." too)."""
        for rel in rels:
            rel_dir, name = os.path.split(rel)
            st = os.lstat(os.path.join(self.start_host, rel))
            shown = shown_dir_of(rel_dir, self.base, self.upper)
            if self.names_only:
                line = shown + shown_name(name, self.upper)
            else:
                line = match_line(name, st, shown, self.upper)
            self.by_dir.setdefault(shown, []).append(line)
            self.count += 1
            self.bytes += size_of(st)
        return self

    def start(self):
        return shown_dir_of("", self.base, self.upper)

    def lines(self):
        return [line for lines in self.by_dir.values() for line in lines]

    def summary(self):
        return "%s file(s) found occupying %s byte(s)" % (
            format(self.count, ","), format(self.bytes, ","))


def report_lines(data):
    """The report's lines; every line must end in CR LF."""
    assert data.endswith(b"\r\n"), "report does not end in CR LF: %r" % data[-40:]
    assert data.count(b"\n") == data.count(b"\r\n"), "a line ends without CR"
    assert data.count(b"\r") == data.count(b"\r\n"), "a stray CR in the report"
    return data[:-2].decode("latin-1").split("\r\n")


def split_report(data, header_count):
    """(headers, match lines, summary) of a complete report whose header
    block holds `header_count` lines before its empty line."""
    lines = report_lines(data)
    assert len(lines) >= header_count + 3, lines
    headers = lines[:header_count]
    if header_count:
        assert lines[header_count] == "", lines
        body = lines[header_count + 1:]
    else:
        body = lines
    assert body[-2] == "", "no empty line before the summary: %r" % body[-3:]
    return headers, body[:-2], body[-1]


def dir_column(line, names_only=False):
    """The directory a report line belongs to."""
    if names_only:
        return line[:line.rindex("\\") + 1]
    return line.split(":", 1)[1][4:]


def walked_dirs(start_host, base="\\", upper=False):
    """Maps each directory column of a host tree to its subdirectories'
    columns, as the walk descends: real directories only (a link is not
    walked), no name beginning with a dot, none that cannot be listed."""
    tree = {}
    pending = [""]
    while pending:
        rel = pending.pop()
        children = []
        try:
            with os.scandir(os.path.join(start_host, rel)) as it:
                for entry in it:
                    if entry.name.startswith("."):
                        continue
                    if entry.is_dir(follow_symlinks=False):
                        child = os.path.join(rel, entry.name)
                        children.append(shown_dir_of(child, base, upper))
                        pending.append(child)
        except PermissionError:
            pass
        tree[shown_dir_of(rel, base, upper)] = children
    return tree


def check_walk_order(actual, expected):
    """Checks the match lines `actual` against `expected` (an Expected) as a
    depth-first walk that reports every directory's subdirectories before the
    directory itself. The order of siblings, and of entries within one
    directory, is the directory's own and not checked."""
    names_only = expected.names_only
    tree_dirs = walked_dirs(expected.start_host, expected.base, expected.upper)
    subtree = {}

    def collect(d):
        if d not in subtree:
            s = {d}
            for c in tree_dirs.get(d, []):
                s |= collect(c)
            subtree[d] = s
        return subtree[d]

    pos = 0
    listing = "\n".join(actual)

    def walk(d):
        nonlocal pos
        remaining = list(tree_dirs.get(d, []))
        while pos < len(actual):
            column = dir_column(actual[pos], names_only)
            child = next((c for c in remaining if column in collect(c)), None)
            if child is None:
                break
            remaining.remove(child)
            walk(child)
        own = expected.by_dir.get(d, [])
        got = actual[pos:pos + len(own)]
        assert sorted(got) == sorted(own), (
            "lines of %s at position %d:\n  expected (any order): %r\n"
            "  got: %r\nwhole listing:\n%s" % (d, pos, own, got, listing))
        pos += len(own)

    walk(expected.start())
    assert pos == len(actual), (
        "unexpected lines from position %d:\n%s\nwhole listing:\n%s"
        % (pos, "\n".join(actual[pos:]), listing))
