"""Links at the console's questions: what an answer changes through a link
to a file stays on the link, never reaching the file it leads to. Wine
opens a host's symbolic link to a file only as its target, so vesko.exe
must see that the handle it got is another file's."""

import os

from harness import TerminalRun


def test_a_read_only_answer_at_a_link_leaves_its_targets_attributes(wine, tree):
    tree.file("KEEP/ro.txt", size=3, mode=0o444)
    tree.symlink("LINKS/ro_link.txt", "../KEEP/ro.txt")
    tree.finish()
    target = tree.path("KEEP/ro.txt")
    before = os.stat(target).st_mode, os.listxattr(target)
    run = TerminalRun(wine.exe_argv(["/DY", "T:\\LINKS\\*.*"]), wine.env, tree.root, timeout=60)
    try:
        # The link shows its target's read-only bit: asked for again, Y.
        run.wait_for_text("READ ONLY File")
        assert run.settle()
        run.send(b"y")
        # The deletion is refused rather than made through the link.
        assert run.wait_exit() == 5, run.text()
        assert b"a link that only leads to another file" in run.stdout(), run.stdout()
    finally:
        run.close()
    assert os.path.isfile(target)
    assert (os.stat(target).st_mode, os.listxattr(target)) == before
