// What the console's output (console.cpp) and the terminal's session
// (session.cpp) share: the terminal, its kind, and what a signal handler
// must know to put it right.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_TTYSTATE_H
#define VESKO_PLATFORM_POSIX_TERMINAL_TTYSTATE_H

#include <signal.h>
#include <stddef.h>

struct TerminalState {
    int tty = -1;      // the screen's terminal; -1: plain lines on standard error
    int keyboard = -1; // the terminal the keys come from
    bool colours;
    // The report goes into a pipe or socket: the run is a filter, and the
    // terminal is the reader's (a pager's, or of a program that prints on it).
    // The screen's text goes to standard error as plain lines, nothing on the
    // terminal is drawn over, and its keys are read for a question alone.
    bool filter;
    // A terminal that cannot move its cursor (TERM unset, empty or "dumb", as
    // in an editor's shell buffer): text and line ends only, never a sequence.
    bool plainTerminal;
    volatile sig_atomic_t cursorHidden;
    volatile sig_atomic_t colourChanged;
    volatile sig_atomic_t sizeChanged = 1;
    volatile sig_atomic_t layoutLost; // resized: rows below may hold what the old width wrapped
    bool lineLeftBehind;              // a carriage return came last: text stands right of the cursor
    volatile sig_atomic_t resumedFlag;
    bool endingBySignal;
    size_t outputUsed; // bytes of console.cpp's output buffer not yet written
};
extern TerminalState ttyState;

// Buffered output to the terminal (written by ttyFlush), and the end of a
// plain line written without one.
void ttyEmit(const char *data, size_t length);
void ttyEmit(const char *literal);
void ttyEndPlainLine();

#endif
