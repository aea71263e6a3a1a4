"""The network shares bench.py times its tools through: sharefs (bench/sharefs.c)
over a tree behind a delay, and sshfs through an sshd of the benchmark's own;
and their unmounting, also of a share an earlier run left mounted."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from trees import log

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- The network share ------------------------------------------------------

def build_sharefs(base):
    source = os.path.join(HERE, "sharefs.c")
    binary = os.path.join(base, "sharefs")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        try:
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"], check=True,
                                   capture_output=True, text=True).stdout.split()
        except (OSError, subprocess.CalledProcessError):
            sys.exit("fuse3 is not installed (scripts/install-deps.sh bench)")
        subprocess.run(["gcc", "-O2", "-o", binary, source] + flags, check=True)
    return binary


def mounts_below(where):
    """Mount points at or below `where`, deepest first (/proc/self/mounts
    writes a blank in a path as \\040)."""
    found = []
    with open("/proc/self/mounts") as f:
        for line in f:
            point = line.split()[1].replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\")
            if point == where or point.startswith(where.rstrip("/") + "/"):
                found.append(point)
    return sorted(found, reverse=True)


def unmount(point):
    """Unmounts a share: plainly, and lazily where it is still busy, so that
    it is detached at once and nothing removed later reaches through it."""
    if not os.path.ismount(point):
        return
    if subprocess.run(["fusermount3", "-u", "-q", point], stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["fusermount3", "-u", "-z", "-q", point], stderr=subprocess.DEVNULL)
    if os.path.ismount(point):
        sys.exit(f"{point}: still mounted, and fusermount3 could not unmount it")


def unmount_leftovers(base):
    """A share left mounted under `base` by an earlier run that was killed."""
    for point in mounts_below(base):
        log(f"unmounting {point}, left mounted by an earlier run")
        unmount(point)


class Share:
    """The tree behind sharefs at `mountpoint`, mounted for the with-block."""

    def __init__(self, sharefs, source, mountpoint, delay_us, typed):
        self.argv = [sharefs, source, mountpoint, "-o", f"delay_us={delay_us}", "-o", "max_threads=64", "-o", "ro"]
        if not typed:
            self.argv += ["-o", "notypes"]
        self.mountpoint = mountpoint

    def __enter__(self):
        os.makedirs(self.mountpoint, exist_ok=True)
        unmount(self.mountpoint)
        subprocess.run(self.argv, check=True)  # returns once mounted
        return self.mountpoint

    def __exit__(self, *exc):
        unmount(self.mountpoint)



# ---- A real network file system client: sshfs ------------------------------

SSHD = "/usr/sbin/sshd"  # sshd must be started by its absolute path


def free_port():
    """A TCP port of 127.0.0.1 that nothing listens on now."""
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Sshd:
    """An sshd of the benchmark's own for the with-block: on 127.0.0.1, a
    port it picks, host and client keys made in a folder of its own under
    `base`; nothing of the system's is read or changed. Stopped, and its
    folder removed, at the end."""

    def __init__(self, base):
        self.base = base

    def __enter__(self):
        import getpass
        self.dir = tempfile.mkdtemp(prefix="sshd-", dir=self.base)
        d = self.dir
        self.user = getpass.getuser()
        for key in ("host", "client"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "vesko-bench",
                            "-f", os.path.join(d, key)], check=True)
        shutil.copy(os.path.join(d, "client.pub"), os.path.join(d, "authorized_keys"))
        self.port = free_port()
        with open(os.path.join(d, "host.pub")) as f:
            host_key = " ".join(f.read().split()[:2])
        with open(os.path.join(d, "known_hosts"), "w") as f:
            f.write(f"[127.0.0.1]:{self.port} {host_key}\n")
        config = os.path.join(d, "sshd_config")
        with open(config, "w") as f:
            f.write(f"""ListenAddress 127.0.0.1
Port {self.port}
HostKey {d}/host
AuthorizedKeysFile {d}/authorized_keys
PidFile {d}/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
""")
        argv = [SSHD, "-D", "-e", "-f", config]
        if os.geteuid() == 0:
            # Root's sshd wants the folder /run/sshd, which the system's own
            # service makes: it gets one in a mount namespace of its own
            # instead (a private /run), so nothing of the system's changes.
            argv = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                    'mount -t tmpfs -o mode=755 vesko-bench /run && mkdir /run/sshd && exec "$@"', "sh"] + argv
        with open(os.path.join(d, "sshd.log"), "wb") as log_file:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log_file)
        import socket
        deadline = time.monotonic() + 10
        while True:  # until it listens
            if self.proc.poll() is not None:
                with open(os.path.join(d, "sshd.log")) as f:
                    said = f.read()
                shutil.rmtree(d, ignore_errors=True)
                sys.exit(f"sshd ended: {said}")
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.__exit__()
                    sys.exit("sshd did not listen within 10 s")
                time.sleep(0.02)
        return self

    def mount(self, source, mountpoint):
        """`source` at `mountpoint` through sshfs, read-only, with nothing kept
        between requests (no sshfs directory cache, no kernel timeouts): every
        tool pays every round trip, every run alike."""
        d = self.dir
        os.makedirs(mountpoint, exist_ok=True)
        unmount(mountpoint)
        subprocess.run(["sshfs", f"{self.user}@127.0.0.1:{source}", mountpoint, "-p", str(self.port),
                        "-o", f"IdentityFile={d}/client", "-o", f"UserKnownHostsFile={d}/known_hosts",
                        "-o", "StrictHostKeyChecking=yes", "-o", "BatchMode=yes", "-o", "ro",
                        "-o", "dir_cache=no", "-o", "entry_timeout=0", "-o", "attr_timeout=0",
                        "-o", "negative_timeout=0"])  # returns once mounted
        if not os.path.ismount(mountpoint):
            with open(os.path.join(d, "sshd.log"), errors="replace") as f:
                sys.exit(f"sshfs did not mount {mountpoint}; sshd said:\n{f.read()}")
        return mountpoint

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)
