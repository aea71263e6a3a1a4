// The terminal's modes. What is put back is only what was changed here, and
// only while the terminal still has the modes set here: another program of
// the pipeline (a pager) may have set its own since, and those are its own.
#include "platform/posix/terminal/termmodes.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int tty = -1;
static struct termios foundModes, rawModes;
static volatile sig_atomic_t rawSet;     // the raw modes were set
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

// In the background (ended by a kill while stopped) the modes are the
// shell's, and setting them would stop the process again (SIGTTOU).
static bool inForeground() { return tcgetpgrp(tty) == getpgrp(); }

bool modesInForeground() { return tty >= 0 && inForeground(); }

// True while the terminal has the raw modes set here.
static bool oursNow() {
    struct termios now;
    return getModes(now) == 0 && sameModes(now, rawModes);
}

// Only async-signal-safe calls from here on (tcgetattr and tcsetattr are).

void modesGiveBack() {
    oursAtStop = 0;
    if (!rawSet || !inForeground() || !oursNow())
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

void modesRelease() {
    modesGiveBack();
    rawSet = 0;
    oursAtStop = 0;
}
