"""The trees bench.py times: folders pNN/qNNN holding empty files
fileNN.{txt,c,h,dat,md}, made once under the benchmark's folder and reused
while a marker says they are whole; and the log of what is being done,
on standard error apart from the tables."""

import os
import shutil
import sys

EXTENSIONS = ("txt", "c", "h", "dat", "md")
FILES_PER_EXTENSION = 5  # file00 .. file04
FOLDERS_PER_PARENT = 1000
TREES = {"520k": 20000, "2m": 77000}  # folders; 26 entries each

# The share's tree: 10 parents of 100 folders, each with 10 files (file00 and
# file01 of each extension): 1,010 folders, 10,000 files, 2,000 '*.txt'.
SHARE_FOLDERS, SHARE_PER_PARENT, SHARE_FILES_PER_EXTENSION = 1000, 100, 2


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def tree_entries(folders, per_parent=FOLDERS_PER_PARENT, per_extension=FILES_PER_EXTENSION):
    """What `find ROOT` lists: the root, the parents, the folders, the files."""
    parents = (folders + per_parent - 1) // per_parent
    return 1 + parents + folders * (1 + per_extension * len(EXTENSIONS))


def make_tree(base, name, folders, per_parent=FOLDERS_PER_PARENT, per_extension=FILES_PER_EXTENSION):
    """The tree's root; made once, reused while its marker says it is whole."""
    root = os.path.join(base, "tree-" + name)
    marker = root + ".complete"
    shape = f"{folders} {per_parent} {per_extension}" if per_parent != FOLDERS_PER_PARENT else str(folders)
    if os.path.exists(marker):
        with open(marker) as f:
            if f.read().strip() == shape:
                return root
    if os.path.exists(root):
        shutil.rmtree(root)
    log(f"making {root}: {folders} folders, {tree_entries(folders, per_parent, per_extension)} entries")
    names = [f"file{n:02d}.{ext}" for n in range(per_extension) for ext in EXTENSIONS]
    for i in range(folders):
        folder = os.path.join(root, f"p{i // per_parent:02d}", f"q{i % per_parent:03d}")
        os.makedirs(folder)
        for file_name in names:
            os.close(os.open(os.path.join(folder, file_name), os.O_CREAT | os.O_WRONLY, 0o644))
    with open(marker, "w") as f:
        f.write(f"{shape}\n")
    return root
