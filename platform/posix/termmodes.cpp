// The terminal's modes, and their hand-over to other programs of the
// pipeline: `vesko /n '*.c' | less` runs both on one terminal, each setting
// modes of its own and putting back at its end what it found at its start.
// What is put back here is only what was changed here, and only while the
// terminal still has the modes set here.
#include "platform/posix/termmodes.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/process.h"

static int tty = -1;
static struct termios foundModes, rawModes;
static volatile sig_atomic_t rawSet;     // the raw modes were set
static volatile sig_atomic_t taken;      // another program holds the terminal
static volatile sig_atomic_t oursAtStop; // the modes were the run's when it stopped

enum : tcflag_t {
    kLocalChanged = ICANON | ECHO | ECHONL | IEXTEN, // ISIG stays: Ctrl-C
    kInputChanged = ICRNL | INLCR | IGNCR | ISTRIP | IXON,
};

// A signal (a stop and continue, a resize) may interrupt a change or a look:
// it is made again, or the terminal would be left as it was.
// Async-signal-safe.
static int setModes(const struct termios &modes) {
    int result;
    do
        result = tcsetattr(tty, TCSANOW, &modes);
    while (result != 0 && errno == EINTR);
    return result;
}

static int getModes(struct termios &modes) {
    int result;
    do
        result = tcgetattr(tty, &modes);
    while (result != 0 && errno == EINTR);
    return result;
}

static bool sameModes(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool modesStart(int fd) {
    tty = fd;
    if (getModes(foundModes) != 0)
        return false;
    rawModes = foundModes;
    rawModes.c_lflag &= ~kLocalChanged;
    rawModes.c_iflag &= ~kInputChanged;
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    if (setModes(rawModes) == 0 && getModes(rawModes) == 0)
        rawSet = 1; // read back: the driver may not keep every bit asked for
    return true;
}

bool modesTaken() { return taken != 0; }

// In the background (ended by a kill while stopped) the modes are the
// shell's, and setting them would stop the process again (SIGTTOU).
static bool inForeground() { return tcgetpgrp(tty) == getpgrp(); }

bool modesInForeground() { return tty >= 0 && inForeground(); }

// 1: the run's raw modes, 0: the modes the run found, -1: another's.
static int whose() {
    struct termios now;
    if (tty < 0 || getModes(now) != 0)
        return -1;
    if (sameModes(now, rawModes))
        return 1;
    return sameModes(now, foundModes) ? 0 : -1;
}

void modesLook() {
    if (!rawSet || !inForeground())
        return;
    int owner = whose();
    // Given back as the run found them: the other program has ended (or
    // a shell put them right after a stop), so the run takes them again.
    if (owner == 0 && setModes(rawModes) == 0)
        owner = 1;
    taken = owner < 0;
}

// Only async-signal-safe calls from here on (tcgetattr and tcsetattr are).

void modesGiveBack() {
    oursAtStop = 0;
    if (!rawSet || !inForeground() || whose() != 1)
        return;
    struct termios back = rawModes;
    back.c_lflag = (back.c_lflag & ~kLocalChanged) | (foundModes.c_lflag & kLocalChanged);
    back.c_iflag = (back.c_iflag & ~kInputChanged) | (foundModes.c_iflag & kInputChanged);
    back.c_cc[VMIN] = foundModes.c_cc[VMIN];
    back.c_cc[VTIME] = foundModes.c_cc[VTIME];
    if (setModes(back) == 0)
        oursAtStop = 1;
}

void modesTakeAgain() {
    if (!rawSet || !oursAtStop)
        return;
    oursAtStop = 0;
    setModes(rawModes);
}

// True while another process of this process group (a program of the same
// pipeline) is alive.
static bool othersInGroup() {
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return false;
    pid_t self = getpid(), group = getpgrp();
    bool found = false;
    while (struct dirent *e = readdir(proc)) {
        char *end;
        long pid = strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == self)
            continue;
        char path[64], stat[512];
        snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n = read(fd, stat, sizeof stat - 1);
        close(fd);
        if (n <= 0)
            continue;
        stat[n] = '\0';
        // pid (comm) state ppid pgrp ...: the name may hold anything but
        // ends at the last parenthesis.
        const char *rest = strrchr(stat, ')');
        int ppid = 0, pgrp = 0;
        char state = 0;
        if (rest != nullptr && sscanf(rest + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

enum : int { kEndLookMs = 50 };

void modesEnd() {
    if (!rawSet || !inForeground())
        return;
    modesLook();
    if (taken) {
        // The other program reads what the run wrote: it must see the end.
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
    }
    while (taken && othersInGroup()) {
        struct pollfd p = {signalWakeDescriptor(), POLLIN, 0};
        poll(&p, p.fd >= 0 ? 1 : 0, kEndLookMs);
        int sig = pendingEndSignal();
        // Ctrl-C reaches the pager too, which stays: so does the wait.
        if (sig != 0 && sig != SIGINT)
            return;
        if (p.revents & POLLIN)
            drainSignalWake();
        int owner = whose();
        taken = owner < 0;
    }
    modesGiveBack();
}
