// The console's screen on a terminal: output buffered and sent with ANSI
// sequences, colours, the cursor's visibility and position (the terminal's
// modes, stops and signals are session.cpp's). Without a terminal, or when
// the run is a filter, the text goes to standard error as the screen would
// show it, line by line.
#include "platform/posix/terminal/console.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal/cursorplace.h"
#include "platform/posix/errors.h"
#include "platform/posix/terminal/plainscreen.h"
#include "platform/posix/terminal/ttystate.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal/ttytext.h"
#include "platform/posix/terminal/termmodes.h"
#include "platform/posix/files/writeall.h"
#include "platform/screenchars.h"

enum : uint8_t { kNormalColour = 7 };
enum : uint16_t { kVisibleShape = 0x0607, kHiddenBit = 0x2000 };

static uint8_t colour = kNormalColour;
static uint16_t rows, columns;

// A text wider than the screen wraps; a carriage return then goes back to
// where the wrapped line began, so that a long progress line is overwritten
// whole by the next one, and the rows it took below are cleared with it.
static unsigned lineColumn;  // the column the line has reached, as if it began at the first one
static unsigned startWraps;  // the rows it then went down at the edge (columnAfter's rule)
static unsigned lineWraps;   // the same, counted from the column the cursor stood at
static bool wrapsKnown;      // that column was known
static unsigned rowsBelow;   // rows of a wrapped line under the cursor's row

// Where nothing is written over, the answer to a question ended its line:
// the line end the question's caller writes next is that one.
static bool answerEndedLine;

TerminalState ttyState;

static char output[4096];
static int outputError; // errno of a failed flush, reported by the next write



// ---- Output ------------------------------------------------------------

void ttyFlush() {
    if (ttyState.tty < 0 || ttyState.outputUsed == 0)
        return;
    int err = writeAll(ttyState.tty, output, ttyState.outputUsed);
    ttyState.outputUsed = 0;
    if (err != 0 && outputError == 0)
        outputError = err;
}

void ttyEmit(const char *data, size_t length) {
    if (ttyState.outputUsed + length > sizeof output)
        ttyFlush();
    if (length > sizeof output) {
        int err = writeAll(ttyState.tty, data, length);
        if (err != 0 && outputError == 0)
            outputError = err;
        return;
    }
    memcpy(output + ttyState.outputUsed, data, length);
    ttyState.outputUsed += length;
}

void ttyEmit(const char *literal) { ttyEmit(literal, strlen(literal)); }

void ttySend(const char *sequence) { ttyEmit(sequence); }

int ttyDescriptor() { return ttyState.keyboard; }

// The result of console output so far: a failed flush fails the next write.
static IoStatus outputStatus() {
    if (outputError == 0)
        return kIoOk;
    int err = outputError;
    outputError = 0;
    return hostFailure(err, HostOp::kWrite, ttyState.tty >= 0 ? "/dev/tty" : "standard error");
}

// A line of the screen without a terminal, written as it ends.
void ttyEndPlainLine() {
    int err = plainEndLine();
    if (err != 0 && outputError == 0)
        outputError = err;
}


static void refreshSize();

// One byte that reached the terminal, as it moves the cursor; returns the
// columns it took.
static unsigned follow(uint8_t c) { return placeFollow(c, rows, columns, lineWraps); }

void ttyFollowOutput(const char *data, size_t length) {
    if (ttyState.tty < 0)
        return;
    refreshSize();
    placeTakeLoss();
    for (size_t i = 0; i < length; ++i)
        follow(static_cast<uint8_t>(data[i]));
}

uint16_t ttyKnownRow() {
    refreshSize();
    placeTakeLoss();
    return placeRow();
}

void ttySetKnownPosition(uint16_t row, uint16_t column) { placeSet(row, column); }

void ttyForgetRow() { placeForgetRow(); }

bool consoleShowsProgress() { return ttyState.tty >= 0 && !ttyState.plainTerminal; }

bool ttyFilter() { return ttyState.filter; }

void ttyShowQuestion() {
    if (ttyState.tty < 0) {
        int err = plainShowPending();
        if (err != 0 && outputError == 0)
            outputError = err;
    }
    ttyFlush();
}

// Where the screen cannot write over a line (a dumb terminal, plain lines),
// the question's line ends with the answer: what comes next, from the
// report or the console, starts a line of its own.
void ttyAnswered() {
    if (ttyState.tty >= 0 && ttyState.plainTerminal && placeMidLine()) {
        consoleLineEnd();
        answerEndedLine = true;
    } else if (ttyState.tty < 0 && plainLinePending()) {
        ttyEndPlainLine();
        answerEndedLine = true;
    }
}

IoStatus consoleWrite(TextView text) {
    std::string safe = ttySafeText(text.data, text.length, false);
    if (!safe.empty())
        answerEndedLine = false;
    if (ttyState.tty >= 0) {
        refreshSize();
        placeTakeLoss();
    }
    for (char c : safe) {
        if (ttyState.tty < 0) {
            plainPut(c);
            continue;
        }
        ttyEmit(&c, 1);
        if (lineColumn == 0) {
            lineWraps = startWraps = 0;
            wrapsKnown = placeColumnKnown();
        }
        bool wrapped;
        lineColumn = columnAfter(lineColumn, follow(static_cast<uint8_t>(c)), columns, wrapped);
        startWraps += wrapped;
        ttyState.lineLeftBehind = false;
    }
    return outputStatus();
}

// Back to the first column of the line being written (of its first row
// when it wrapped).
static void carriageReturn() {
    refreshSize();
    unsigned up = lineColumn == 0 ? 0 : wrapsKnown ? lineWraps : startWraps;
    ttyEmit("\r");
    placeTakeLoss();
    placeReturn(up);
    if (up > 0) {
        char seq[16];
        int n = snprintf(seq, sizeof seq, "\x1b[%uA", up);
        ttyEmit(seq, static_cast<size_t>(n));
    }
    rowsBelow = up > rowsBelow ? up : rowsBelow;
    lineColumn = 0;
    ttyState.lineLeftBehind = true;
}

IoStatus consoleWriteChar(char c) {
    if (c == '\r') {
        // Nothing is written over on a dumb terminal: a new line instead.
        if (ttyState.tty >= 0 && ttyState.plainTerminal && placeMidLine())
            return consoleLineEnd();
        if (ttyState.tty >= 0 && !ttyState.plainTerminal)
            carriageReturn();
        else
            plainReturn();
        return outputStatus();
    }
    return consoleWrite(TextView{&c, 1, false});
}

static void newLine() {
    lineColumn = 0;
    startWraps = 0;
    rowsBelow = 0;
    ttyState.lineLeftBehind = false;
}

IoStatus consoleLineEnd() {
    if (answerEndedLine) {
        answerEndedLine = false;
        return outputStatus();
    }
    if (ttyState.tty >= 0) {
        ttyEmit("\r\n");
        refreshSize();
        placeTakeLoss();
        follow('\r');
        follow('\n');
        newLine();
    } else {
        ttyEndPlainLine();
    }
    return outputStatus();
}

IoStatus consoleClearToEol() {
    if (ttyState.tty >= 0 && ttyState.plainTerminal) {
        // Nothing to clear: nothing is ever written over.
    } else if (ttyState.tty >= 0) {
        // A wrapped line overwritten by a shorter one: its rows below go too.
        ttyEmit(rowsBelow > 0 || ttyState.layoutLost ? "\x1b[J" : "\x1b[K");
        rowsBelow = 0;
        ttyState.layoutLost = 0;
        ttyState.lineLeftBehind = false;
    } else {
        plainClearToEol();
    }
    return outputStatus();
}

IoStatus consoleFlushOutput() {
    ttyFlush();
    return outputStatus();
}

IoStatus consoleClearScreen() {
    if (ttyState.tty >= 0) {
        // A dumb terminal goes on below what it shows: rows are counted from
        // here as if from the top, so a page never holds more than fits.
        if (!ttyState.plainTerminal)
            ttyEmit("\x1b[H\x1b[2J");
        newLine();
        placeTakeLoss();
        ttySetKnownPosition(1, 1);
    }
    return outputStatus();
}

// PC colour numbers to ANSI: the PC order is blue, green, cyan, red for
// bits 0 to 2; ANSI's is red, green, blue.
static void emitColour(uint8_t c) {
    static const char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    if (c == kNormalColour) {
        ttyEmit("\x1b[39m");
        return;
    }
    char seq[6] = {'\x1b', '[', c >= 8 ? '9' : '3', ansi[c & 7], 'm', '\0'};
    ttyEmit(seq);
}

IoStatus consoleSetColour(uint8_t c) {
    c &= 0x0F;
    if (ttyState.tty >= 0 && ttyState.colours && c != colour) {
        emitColour(c);
        ttyState.colourChanged = c != kNormalColour;
    }
    colour = c;
    return outputStatus();
}

uint16_t consoleCursorShape() { return kVisibleShape; }

IoStatus consoleSetCursorShape(uint16_t shape) {
    bool hide = (shape & kHiddenBit) != 0 && !ttyState.plainTerminal;
    if (ttyState.tty >= 0 && hide != (ttyState.cursorHidden != 0))
        ttyEmit(hide ? "\x1b[?25l" : "\x1b[?25h");
    ttyState.cursorHidden = hide;
    return outputStatus();
}

// ---- Cursor row ------------------------------------------------------------

enum : int { kRowAnswerWaitMs = 1000 };
static bool rowAnswers = true; // the terminal answers the cursor-position query

// The terminal is asked only when the row cannot be known from what was
// written: at the start, after a resize, a stop or a question.
uint16_t consoleCursorRow() {
    if (ttyState.tty < 0 || !rowAnswers)
        return 0;
    uint16_t known = ttyKnownRow();
    if (known != 0 || ttyState.plainTerminal) // a terminal that cannot answer
        return known;
    ttySend("\x1b[6n");
    ttyFlush();
    uint16_t column = 0;
    uint16_t row = ttyRowAnswer(kRowAnswerWaitMs, column);
    if (row != 0) {
        ttySetKnownPosition(row, column);
        return row;
    }
    rowAnswers = false; // it will not answer later either: do not wait again
    return 0;
}

// ---- Screen size -----------------------------------------------------------

static void refreshSize() {
    if (!ttyState.sizeChanged)
        return;
    ttyState.sizeChanged = 0;
    struct winsize ws = {};
    if (ttyState.tty >= 0 && ioctl(ttyState.tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    } else {
        rows = 25; // a terminal that does not say: the PC's height
        columns = 80;
    }
}

uint16_t consoleScreenRows() {
    if (ttyState.tty < 0)
        return 0;
    refreshSize();
    return rows;
}

uint16_t consoleScreenColumns() {
    if (ttyState.tty < 0)
        return 80; // text on standard error: the PC's width
    refreshSize();
    return columns;
}

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    if (ttyState.tty < 0 || ttyState.plainTerminal)
        return outputStatus();
    refreshSize();
    if (column < 1 || row < 1 || row > rows || (columns > 0 && column > columns))
        return outputStatus();
    char seq[32];
    int n = snprintf(seq, sizeof seq, "\x1b[%u;%uH", row, column);
    ttyEmit(seq, static_cast<size_t>(n));
    newLine();
    lineColumn = column - 1u;
    placeTakeLoss();
    ttySetKnownPosition(row, column);
    return outputStatus();
}

