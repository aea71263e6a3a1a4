"""Keys typed at the terminal while vesko runs: the page pause waits for one,
a cursor key goes on with the listing. (Esc at a pause: test_paging.)"""

import pytest

from harness import Expected, report_lines

PAGE = 23  # match lines before the first pause on a 25-row screen


@pytest.fixture
def many_files(tree):
    for i in range(30):
        tree.file("m/f%02d.txt" % i, size=i)
    return tree.finish()


@pytest.mark.parametrize("key", ["up", "enter"])
def test_key_at_pause_goes_on(term, many_files, key):
    run = term(["*.txt", "/B"], many_files.root, rows=25)
    run.wait_for_text("Pause / Esc quits")
    assert run.wait_for_key_read()
    run.send(key)
    assert run.wait_exit() == 0
    lines = report_lines(run.stdout())
    expected = Expected(many_files.root).add(
        *["m/f%02d.txt" % i for i in range(30)])
    assert sorted(lines[2:-2]) == sorted(expected.lines())
    assert lines[-1] == expected.summary()
    assert not run.cursor_hidden()
