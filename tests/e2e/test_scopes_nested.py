"""Drives nested in one another: /A searches each file once, under the
drive that holds it most closely, while a plain walk of the outer drive
still goes through the inner one. /P with a PATH that names no directory
on any drive searches nothing and ends with the summary."""

from harness import BASE_ENV, Expected, TerminalRun, check_walk_order, split_report


def nested(tree):
    tree.file("top.txt", size=1)
    tree.file("mnt/data/inner.txt", size=10)
    tree.file("mnt/data/sub/deep.txt", size=100)
    tree.file("mnt/beside.txt", size=1000)
    return tree.finish()


def test_all_drives_list_and_count_each_file_once(term, tree):
    nested(tree)
    # The inner drive is mapped twice: its lower letter searches it.
    drives = "C=%s;D=%s;E=%s" % (tree.root, tree.path("mnt/data"), tree.path("mnt/data"))
    run = term(["*.txt", "/A"], tree.root, VESKO_DRIVES=drives)
    assert run.wait_exit() == 0
    _, matches, summary = split_report(run.stdout(), 1)
    c = Expected(tree.root, base="c:\\").add("top.txt", "mnt/beside.txt")
    d = Expected(tree.path("mnt/data"), base="d:\\").add("inner.txt", "sub/deep.txt")
    check_walk_order(matches[:2], c)
    check_walk_order(matches[2:], d)
    assert len(matches) == 4, matches
    assert summary == "4 file(s) found occupying 1,111 byte(s)"
    assert "Not searched" not in run.text()


def test_a_plain_walk_goes_through_the_inner_drive(term, tree):
    nested(tree)
    drives = "C=%s;D=%s" % (tree.root, tree.path("mnt/data"))
    run = term(["*.txt"], tree.root, VESKO_DRIVES=drives)
    assert run.wait_exit() == 0
    _, matches, summary = split_report(run.stdout(), 1)
    expected = Expected(tree.root).add("top.txt", "mnt/data/inner.txt",
                                       "mnt/data/sub/deep.txt", "mnt/beside.txt")
    check_walk_order(matches, expected)
    assert summary == "4 file(s) found occupying 1,111 byte(s)"


def test_path_outside_every_drive_searches_nothing(vesko_bin, tree):
    nested(tree)
    # Only mnt/ is a drive: the tree's root and the host's own directories
    # are on none, and so are a relative and an empty item, which name the
    # working directory (the tree's root) or a directory below it.
    for host_path in ["/usr/bin:/bin", tree.root, "relative/bin:", ".:mnt/..:"]:
        env = dict(BASE_ENV, VESKO_DRIVES="C=%s" % tree.path("mnt"), PATH=host_path)
        run = TerminalRun([vesko_bin, "*.txt", "/P"], env, tree.root)
        try:
            assert run.wait_exit() == 0
            assert "PATH environment variable not set!" not in run.text(), host_path
            headers, matches, summary = split_report(run.stdout(), 1)
            assert headers == ["Searching for *.txt in the PATH environment variable"]
            assert matches == []
            assert summary == "0 file(s) found occupying 0 byte(s)"
        finally:
            run.close()
