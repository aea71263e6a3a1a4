"""The example lines of the documents, as each document's form gives them:
the commands of README.md's code blocks and code spans, of the man page's
example paragraphs and code blocks, the indented commands of README.txt and
VESKO.TXT, and the commands of the help texts."""

import os
import re

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

COMMAND = re.compile(r"^(?:\$ )?((?:scripts/)?vesko(?:\.exe)?(?: .*)?|\(vesko\.exe .*|VESKO [^[].*|dosbox .*)$")


def readme_md(text):
    found, fenced = [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            m = COMMAND.match(line)
            if m:
                found.append(m.group(1))
            continue
        for span in re.findall(r"`([^`]+)`", line):
            if re.match(r"^(?:vesko(?:\.exe)?|VESKO=\S+ vesko|VESKO(?= \D)) ", span):
                found.append(span)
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
        for m in re.finditer(r"(?<![\w-])((?:vesko|\(vesko\.exe) .*?)(?=\.\s|\.$|$)", line):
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
