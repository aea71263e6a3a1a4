"""The include graph: the tree keeps its layering, and the checker finds an
arrow from platform/ into the core and an include cycle."""
import pathlib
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
    ({"common/run_end.cpp": '#include "driver/driver.h"\n', "driver/driver.h": ""},
     "common/run_end.cpp includes driver/driver.h"),
    ({"common/a.h": '#include "common/b.h"\n', "common/b.h": '#include "common/a.h"\n'},
     "include cycle: common/a.h -> common/b.h -> common/a.h"),
])
def test_a_broken_rule_is_found(tmp_path, files, problem):
    write(tmp_path, {"platform/platform.h": '#include "platform/text.h"\n', "platform/text.h": "", **files})
    result = check("--root", str(tmp_path))
    assert result.returncode == 1
    assert problem in result.stderr


def test_the_graph_is_drawn():
    result = check("--dot")
    assert result.returncode == 0
    assert '"platform/platform.h" -> "platform/direntry.h";' in result.stdout
