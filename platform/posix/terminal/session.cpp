// The terminal held for the run: opened and put into its modes at the
// start, given back at the end, at a stop or on a signal, and taken again
// when the process continues.
#include "platform/posix/terminal/console.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/terminal/cursorplace.h"
#include "platform/posix/terminal/plainscreen.h"
#include "platform/posix/terminal/ttystate.h"
#include "platform/posix/terminal/termmodes.h"

bool ttyTakeResumed() {
    if (!ttyState.resumedFlag)
        return false;
    ttyState.resumedFlag = 0;
    return true;
}

void ttyNoteEndBySignal() { ttyState.endingBySignal = true; }

void ttyStart() {
    const char *noColour = getenv("NO_COLOR");
    const char *term = getenv("TERM");
    ttyState.plainTerminal = term == nullptr || term[0] == '\0' || strcmp(term, "dumb") == 0;
    ttyState.colours = (noColour == nullptr || noColour[0] == '\0') && !ttyState.plainTerminal;
    struct stat out;
    ttyState.filter = fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct termios modes;
    if (ttyState.filter ? tcgetattr(fd, &modes) != 0 : !modesStart(fd)) {
        close(fd);
        return;
    }
    ttyState.keyboard = fd;
    if (!ttyState.filter)
        ttyState.tty = fd;
    ttyKeyboardStart();
}

void ttyToStandardOutput() { plainToStandardOutput(); }

bool ttyIsTerminal(int fd) {
    return ttyState.keyboard >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
}

// Colour and cursor as the run found them.
static void emitNormal() {
    if (ttyState.colourChanged)
        ttyEmit("\x1b[39m");
    if (ttyState.cursorHidden)
        ttyEmit("\x1b[?25h");
    ttyState.colourChanged = 0;
    ttyState.cursorHidden = 0;
}

void ttyFinish() {
    if (ttyState.tty < 0) {
        if (plainLinePending())
            ttyEndPlainLine();
        modesRelease(); // a question cut short by a signal
        return;
    }
    if (!modesInForeground()) {
        // Ended in the background (killed while stopped): the terminal is
        // the shell's, and writing to it could stop the process again.
        ttyState.outputUsed = 0;
        return;
    }
    if (ttyState.lineLeftBehind) // a progress line the run did not get to clear (a signal ended it)
        ttyEmit("\x1b[J");
    // Ended by a signal in the middle of a line (at a question): the shell's
    // prompt belongs at the start of a fresh one.
    else if (ttyState.endingBySignal && placeMidLine())
        ttyEmit("\r\n");
    emitNormal();
    ttyFlush();
    modesRelease();
}

// Only async-signal-safe calls from here on.

static void restoreFromSignal(bool forget) {
    if (ttyState.tty < 0) {
        modesGiveBack(); // a filter's question: its modes alone
        return;
    }
    if (forget && placeMidLine() && write(ttyState.tty, "\r\n", 2) < 0) {
    }
    if (ttyState.colourChanged && write(ttyState.tty, "\x1b[39m", 5) < 0) {
    }
    if (ttyState.cursorHidden && write(ttyState.tty, "\x1b[?25h", 6) < 0) {
    }
    modesGiveBack();
}

void ttyEmergencyRestore() { restoreFromSignal(true); }

// A stop: the job-control shell writes its line next, which belongs at the
// start of a fresh one (the cursor may stand after a question).
void ttySuspend() {
    if (ttyState.tty >= 0 && placeMidLine() && write(ttyState.tty, "\r\n", 2) < 0) {
    }
    restoreFromSignal(false);
}

// Back in the foreground: raw again if the modes were the run's at the
// stop, the cursor hidden again if it was. In the background the terminal
// is left alone until the next SIGCONT.
void ttyResume() {
    if (ttyState.keyboard < 0 || tcgetpgrp(ttyState.keyboard) != getpgrp())
        return;
    modesTakeAgain();
    if (ttyState.tty >= 0 && ttyState.cursorHidden && write(ttyState.tty, "\x1b[?25l", 6) < 0) {
    }
    ttyState.sizeChanged = 1;
    placeLose(); // the shell wrote on the screen meanwhile
    ttyState.resumedFlag = 1;
}

void ttyNoteResize() {
    ttyState.sizeChanged = 1;
    ttyState.layoutLost = 1;
    placeLose();
}
