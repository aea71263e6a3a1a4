"""Keys typed at the terminal while vesko runs: the page pause waits for one,
a cursor key goes on with the listing. (Esc at a pause: test_paging.)"""

import pytest

from harness import Expected

PAGE = 23  # match lines before the first pause on a 25-row screen


@pytest.fixture
def many_files(tree):
    for i in range(30):
        tree.file("m/f%02d.txt" % i, size=i)
    return tree.finish()


@pytest.mark.parametrize("key", ["up", "enter"])
def test_key_at_pause_goes_on(term, many_files, key):
    # The report on the screen: only there does /B pause.
    run = term(["*.txt", "/B"], many_files.root, rows=25, stdout_to_terminal=True)
    run.wait_for_text("Pause / Esc quits")
    assert run.wait_for_key_read()
    run.send(key)
    assert run.wait_exit() == 0
    shown = bytes(run.raw).replace(b"\r\r\n", b"\r\n").decode()  # the terminal adds a CR
    expected = Expected(many_files.root).add(
        *["m/f%02d.txt" % i for i in range(30)])
    for line in expected.lines():
        assert line + "\r\n" in shown, line
    assert run.lines()[run.screen.cursor.y - 1] == expected.summary(), run.text()
    assert not run.cursor_hidden()
