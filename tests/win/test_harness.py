"""The harness's runs under Wine: a run whose Wine gave up starting the
process is run again, and only such a run."""

import os

import wine as winelib


def test_a_process_wine_could_not_start_is_run_again(wine, tmp_path, capsys):
    """The shared user data's address taken before Wine maps it, once: the
    first run ends with 1 before vesko.exe begins, its Wine says why under
    the harness's settings, and the second run is the one the test sees."""
    plain = wine.run(["--version"], wine.helpers)
    assert plain[0] == 0 and plain[1].startswith(b"VESKO "), plain
    capsys.readouterr()
    once = tmp_path / "once"
    once.touch()
    env = {"LD_PRELOAD": os.environ["VESKO_OCCUPY"], "VESKO_OCCUPY_ONCE": str(once)}
    assert wine.run(["--version"], wine.helpers, env=env) == plain
    assert not once.exists()
    told = capsys.readouterr().err
    assert "wine run again after status 1, 0 bytes out" in told, told
    assert winelib.MAP_FAULT.decode() in told, told


def test_a_silent_end_is_not_run_again(wine, capsys):
    """A run that ends without a word, for a reason of its own, is the
    test's to judge: it is given as it came, once."""
    status, out, err = wine.run_raw(["wine", "cmd", "/c", "exit", "3"], wine.helpers)
    assert (status, out, err) == (3, b"", b"")
    assert "run again" not in capsys.readouterr().err
