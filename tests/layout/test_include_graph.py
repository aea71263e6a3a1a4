"""The include and call graph: the tree keeps its layering, and the checker
finds an include or a call up the layers and an include cycle."""
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "include-graph.py"


def check(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True, timeout=60)


def test_the_tree_keeps_its_layering():
    result = check()
    assert result.returncode == 0, result.stderr
    assert " 0 problems" in result.stdout


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


@pytest.mark.parametrize("files, problem", [
    ({"platform/posix/search.cpp": '#include "driver/driver.h"\n', "driver/driver.h": ""},
     "platform/posix/search.cpp includes driver/driver.h"),
    # A part of the POSIX backend in its own folder keeps the backend's rules.
    ({"platform/posix/walk/search.cpp": '#include "driver/driver.h"\n', "driver/driver.h": ""},
     "platform/posix/walk/search.cpp includes driver/driver.h"),
    ({"common/run_end.cpp": '#include "driver/driver.h"\n', "driver/driver.h": ""},
     "common/run_end.cpp includes driver/driver.h"),
    ({"common/a.h": '#include "common/b.h"\n', "common/b.h": '#include "common/a.h"\n'},
     "include cycle: common/a.h -> common/b.h -> common/a.h"),
    # The circle a report line once ran: the stream calling up into the pager.
    ({"common/report_stream.cpp": "void reportLineEnd(int columns) {\n    pageBeforeShownLine(columns);\n}\n",
      "report/paging.cpp": "void pageBeforeShownLine(int columns) {\n}\n"},
     "common/report_stream.cpp calls pageBeforeShownLine, defined in report/paging.cpp"),
    ({"common/report_stream.h": "void pageBeforeShownLine(int columns);\n",
      "report/paging.cpp": "void pageBeforeShownLine(int columns) {\n}\n"},
     "common/report_stream.h declares pageBeforeShownLine, defined in report/paging.cpp"),
    ({"search/walk.cpp": "static void walk() {\n    searchSpecScope(0);\n}\n",
      "driver/scope.cpp": "void searchSpecScope(int spec) {\n}\n"},
     "search/walk.cpp calls searchSpecScope, defined in driver/scope.cpp"),
    ({"report/delete.cpp": "void deleteMatch() {\n    walkTree();\n}\n",
      "search/walk.cpp": "void walkTree() {\n}\n"},
     "report/delete.cpp calls walkTree, defined in search/walk.cpp"),
    ({"platform/posix/files.cpp": "void platformRead() {\n    writeSummary();\n}\n",
      "driver/summary.cpp": "void writeSummary() {\n}\n"},
     "platform/posix/files.cpp calls writeSummary, defined in driver/summary.cpp"),
    # A backend that ends the run itself, from inside a platform call: it
    # tells the core instead (kIoEndAsked), and the core ends the run.
    ({"platform/posix/files.cpp": "int platformWrite(int handle) {\n    endRun(141);\n}\n",
      "common/run_end.cpp": "void endRun(int code) {\n}\n"},
     "platform/posix/files.cpp calls endRun, defined in common/run_end.cpp"),
])
def test_a_broken_rule_is_found(tmp_path, files, problem):
    write(tmp_path, {"platform/platform.h": '#include "platform/text.h"\n', "platform/text.h": "", **files})
    result = check("--root", str(tmp_path))
    assert result.returncode == 1
    assert problem in result.stderr


# What is no call up the layers: the core's entry points that the interface
# declares, a static namesake in the caller's own file, a member call, a
# call in a comment or a literal.
def test_what_is_no_call_up_the_layers(tmp_path):
    write(tmp_path, {
        "platform/platform.h": "void consoleWrite(int text);\n// ---- Provided by the core ----\n"
                               "[[noreturn]] void runMain();\n",
        "platform/posix/main.cpp": "int main(int argc) {\n    runMain();\n}\n",
        "driver/run.cpp": "void runMain() {\n    consoleWrite(0);\n}\n",
        "common/screen.cpp": "static void pagePause() {\n}\nvoid conText(int x) {\n    pagePause();\n"
                             "    x.flush();\n    // flush();\n    conChar('(');\n    const char *s = \"flush()\";\n}\n",
        "report/paging.cpp": "void pagePause() {\n}\nvoid flush() {\n}\n",
    })
    result = check("--root", str(tmp_path))
    assert result.returncode == 0, result.stderr
    assert " 0 problems" in result.stdout


def test_the_graph_is_drawn():
    result = check("--dot")
    assert result.returncode == 0
    assert '"platform/platform.h" -> "platform/direntry.h";' in result.stdout
    # Calls are drawn too, with the names called: the walk hands each match to the report.
    assert re.search(r'"search/walk.cpp" -> "report/list.cpp" \[style=dashed, label="[^"]*\breportMatch\b', result.stdout)


# Sources and test files are listed in the CMake files, never globbed: each
# must be in its list, or it would silently not be built or run.
@pytest.mark.parametrize("folder, pattern", [
    ("tests/e2e", "test_*.py"), ("tests/faults", "test_*.py"), ("tests/install", "test_*.py"),
    ("tests/docs", "test_*.py"), ("tests/win", "test_*.py"),
    ("tests/core", "*.cpp"), ("tests/platform", "*.cpp"), ("tests/posix", "*.cpp"),
    ("platform/posix", "**/*.cpp"), ("platform/scripted", "*.cpp"), ("platform/dos", "*.cpp"),
])
def test_every_file_is_listed_in_its_cmake_file(folder, pattern):
    # tests/core is listed by tests/, the Linux program's main by the top.
    lists = {"tests/core": "tests", "platform/posix": "."}
    text = (ROOT / folder / "CMakeLists.txt").read_text() if folder != "tests/core" else ""
    if folder in lists:
        text += (ROOT / lists[folder] / "CMakeLists.txt").read_text()
    names = sorted(p.name for p in (ROOT / folder).glob(pattern))
    assert names
    word = (lambda n: n[:-3]) if pattern.endswith(".py") else (lambda n: n)
    missing = [n for n in names if not re.search(r"(^|[\s/])" + re.escape(word(n)) + r"($|[\s)])", text, re.M)]
    assert missing == [], f"not listed in {folder}: {missing}"


# Every backend is laid out alike: each operation of the platform interface
# is defined in the same-named file of every backend, in whichever of the
# backend's folders it sits (the POSIX backend keeps its parts in folders:
# console.cpp in terminal/, files.cpp and drives.cpp in files/, search.cpp in
# walk/).
BACKENDS = ("posix", "dos", "win32", "scripted")


def test_each_operation_sits_in_the_same_file_of_every_backend():
    header = (ROOT / "platform" / "platform.h").read_text()
    operations = list(dict.fromkeys(re.findall(r"\b((?:platform|console)[A-Z]\w*)\(", header)))
    assert len(operations) > 30
    where = {}
    for backend in BACKENDS:
        for path in sorted((ROOT / "platform" / backend).rglob("*.cpp")):
            text = path.read_text()
            for op in operations:
                if re.search(r"^[^\s/#][^;{}]*\b" + op + r"\([^;{}]*\)\s*\{", text, re.M):
                    where.setdefault(op, {})[backend] = path.name
    differing = {op: where.get(op, {}) for op in operations
                 if len(where.get(op, {})) != len(BACKENDS) or len(set(where[op].values())) != 1}
    assert differing == {}


# The core keeps its state in the run's record: a run zeroes it, so a run
# sees nothing of the one before. Besides the record itself, only the two
# pointers attached to parts of it at the start of a run live in a static.
CORE = ("common", "cmdline", "driver", "report", "search")
ATTACHED = {("driver/run.cpp", "run"), ("common/run_end.cpp", "endState"), ("common/screen.cpp", "attachedScreen")}
NOT_A_VARIABLE = r"(?:typedef|using|enum|struct|class|return|namespace|template|extern|goto|delete|else)\b"


def is_constant(declared):
    """A constant: `const` or `constexpr`, and a pointer only when the
    pointer itself is const."""
    declared = declared.strip()
    if "constexpr" in declared.split():
        return True
    if "*" in declared:
        return declared.endswith("const")
    return declared.split()[0] == "const"


def static_state(text):
    """The names of the variables `text` keeps beyond a call: static ones at
    any depth, and those at file scope (no indentation), constants left out."""
    names = []
    for line in text.splitlines():
        m = re.match(r"^(\s*)(static\s+)?(?!" + NOT_A_VARIABLE + r")([A-Za-z_][\w:<>, ]*?[\s*&]+(?:const\s+)?)(\w+)"
                     r"\s*(\[[^]]*\]\s*)*(=[^;]*)?;", line)
        if m and (m.group(2) or not m.group(1)) and not is_constant(m.group(3)):
            names.append(m.group(4))
    return names


def test_the_state_check_finds_a_static_anywhere():
    text = ("static int counter;\nint shared = 2;\nstatic const char kName[] = \"x\";\n"
            "static const char *pointed;\nstatic const char *const kFixed = \"x\";\nconstexpr int kMost = 3;\n"
            "void f() {\n    static Text buffer;\n    Text local;\n    int n = 0;\n    return n;\n}\n")
    assert static_state(text) == ["counter", "shared", "pointed", "buffer"]


def test_the_core_keeps_its_state_in_the_run():
    found = set()
    for folder in CORE:
        for path in sorted((ROOT / folder).glob("*.[ch]*")):
            for name in static_state(path.read_text()):
                found.add((f"{folder}/{path.name}", name))
    assert found == ATTACHED
