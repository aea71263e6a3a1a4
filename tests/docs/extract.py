"""The example lines of the documents, as each document's form gives them:
the commands of README.md's code blocks and code spans, of the man page's
example paragraphs and code blocks, the indented commands of README.txt and
VESKO.TXT, and the commands of the help texts."""

import os
import re

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

COMMAND = re.compile(r"^(?:\$ )?((?:scripts/)?vesko(?:\.exe)?(?: .*)?|\(vesko\.exe .*|VESKO [^[].*|dosbox .*)$")


def readme_md(text):
    """The commands of the code blocks, and the code spans of the prose
    that are commands (a span may go on in the next line, read as a blank)."""
    found, fenced, prose = [], False, []

    def spans():
        for span in re.findall(r"`([^`]+)`", " ".join(prose)):
            if re.match(r"^(?:vesko(?:\.exe)?|VESKO=\S+ vesko|VESKO(?= [^a-z0-9])) ", span):
                found.append(span)
        prose.clear()

    for line in text.split("\n"):
        if line.startswith("```"):
            spans()
            fenced = not fenced
            continue
        if fenced:
            m = COMMAND.match(line)
            if m:
                found.append(m.group(1))
        elif line.strip():
            prose.append(line)
        else:
            spans()
    spans()
    return found


def unroff(text):
    for escape, plain in (("\\(aq", "'"), ("\\(ga", "`"), ("\\e", "\\"), ("\\-", "-"), ("\\&", ""),
                          ("\\(lq", '"'), ("\\(rq", '"'), ("\\ ", " ")):
        text = text.replace(escape, plain)
    return text


def man_page(text):
    found, nofill = [], False
    for line in text.split("\n"):
        if line.startswith(".nf"):
            nofill = True
        elif line.startswith(".fi"):
            nofill = False
        elif nofill and not line.startswith("."):
            plain = unroff(line)
            if re.match(r"^(?:vesko|\(vesko\.exe) ", plain):
                found.append(plain)
        elif line.startswith("."):
            plain = unroff(line)
            quoted = re.findall(r'"((?:vesko|VESKO=\S+ vesko) [^"]*)"', plain)
            if quoted:
                found += quoted
            else:
                m = re.match(r"^\.B (vesko .*)$", plain)
                if m:
                    found.append(m.group(1))
    return found


def readme_txt(text):
    found = []
    for line in text.split("\n"):
        m = re.match(r"^ {4,}((?:vesko|\(vesko\.exe)(?: .*)?)$", line)
        if m:
            found.append(m.group(1))
        found += re.findall(r'"(vesko [^"]*)"', line)
    return found


def vesko_txt(text):
    """The commands of its EXAMPLES section."""
    found, examples = [], False
    for line in text.split("\n"):
        if re.match(r"^[A-Z]", line):
            examples = line == "EXAMPLES"
        m = re.match(r"^ {4}(VESKO [^ ].*)$", line)
        if examples and m:
            found.append(m.group(1))
    return found


def help_text(text):
    found = []
    for line in text.split("\n"):
        for m in re.finditer(r"(?<![\w-])(\(vesko\.exe .*$|vesko .*?(?=\.\s|\.$|\)|$))", line):
            if not m.group(1).startswith("vesko --help") or "|" in m.group(1):
                found.append(m.group(1).strip())
    return found


DOCUMENTS = {
    "README.md": ("README.md", readme_md),
    "man/vesko.1": ("man/vesko.1", man_page),
    "platform/win32/README.txt": ("platform/win32/README.txt", readme_txt),
    "man/vesko-dos.txt": ("man/vesko-dos.txt", vesko_txt),
}


def document_examples(name):
    path, extractor = DOCUMENTS[name]
    with open(os.path.join(REPO, path), encoding="utf-8") as f:
        return extractor(f.read())


if __name__ == "__main__":
    for name in DOCUMENTS:
        for example in document_examples(name):
            print("%s\t%s" % (name, example))


# ---- The list beside the documents ------------------------------------------

LIST = os.path.join(REPO, "man", "examples.txt")


class Example:
    """One example of a document and its claim."""

    def __init__(self, document, line, claim):
        self.document, self.line, self.claim = document, line, claim
        self.run = claim.get("run", [""])[0]

    def one(self, key, default=None):
        return self.claim.get(key, [default])[-1]

    def many(self, key):
        """Every value given for `key`: a list of names (no blank in it) is
        split at its commas, a text with blanks is one value."""
        values = []
        for value in self.claim.get(key, []):
            whole = key in ("answer", "file", "shows", "stdout") or " " in value
            values += [value] if whole else [v for v in value.split(",") if v]
        return values

    def __repr__(self):
        return "%s: %s" % (self.document, self.line)


def listed_examples():
    import shlex
    examples, document = [], None
    with open(LIST, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                document = line[1:-1]
            elif line.startswith("    "):
                claim = {}
                words = shlex.shlex(line.strip(), posix=True)
                words.whitespace_split, words.escape = True, ""  # DOS paths keep their backslashes
                for word in words:
                    key, _, value = word.partition("=")
                    claim.setdefault(key, []).append(value.replace("\\n", "\n"))
                examples[-1].claim = claim
                examples[-1].run = claim.get("run", [""])[0]
            else:
                examples.append(Example(document, line, {}))
    return examples


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(vesko VERSION (\S+)", f.read(), re.M).group(1)


def windows_help_text():
    """The lines vesko.exe's /? adds, as its source spells them."""
    with open(os.path.join(REPO, "platform", "win32", "process.cpp")) as f:
        source = f.read()
    table = re.search(r"kHelpLines\[\] = \{(.*?)nullptr", source, re.S).group(1)
    lines = []
    for literal in re.findall(r'^\s*((?:"(?:[^"\\]|\\.)*"\s*(?:VESKO_VERSION\s*)?)+),?\s*$', table, re.M):
        text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literal))
        lines.append(text.encode().decode("unicode_escape"))
    return "\n".join(lines)
