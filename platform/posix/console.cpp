// The console's screen on a terminal: output buffered and sent with ANSI
// sequences, colours, the cursor's visibility and position, the terminal's
// modes. Without a terminal the text goes to standard error as the screen
// would show it, line by line.
#include "platform/posix/console.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/errors.h"
#include "platform/posix/process.h"
#include "platform/posix/ttytext.h"
#include "platform/posix/termmodes.h"
#include "platform/posix/writeall.h"

enum : uint8_t { kNormalColour = 7 };
enum : uint16_t { kVisibleShape = 0x0607, kHiddenBit = 0x2000 };

static int tty = -1;
static bool colours;
// A terminal that cannot move its cursor (TERM unset, empty or "dumb", as
// in an editor's shell buffer): text and line ends only, never a sequence.
static bool plainTerminal;
static volatile sig_atomic_t cursorHidden;
static volatile sig_atomic_t colourChanged;
static volatile sig_atomic_t sizeChanged = 1;
static uint8_t colour = kNormalColour;
static uint16_t rows, columns;

// A text wider than the screen wraps; a carriage return then goes back to
// where the wrapped line began, so that a long progress line is overwritten
// whole by the next one, and the rows it took below are cleared with it.
static unsigned lineColumns; // columns written since the line began
static unsigned lineWraps;   // rows it went down at the edge (a wide character may leave a column)
static bool wrapsKnown;      // counted from a known column
static unsigned rowsBelow;   // rows of a wrapped line under the cursor's row
static volatile sig_atomic_t layoutLost; // resized: rows below may hold what the old width wrapped
static bool lineLeftBehind;  // a carriage return came last: text stands right of the cursor

// Where the cursor stands, followed from what is written (the report on the
// terminal included), so the terminal need not be asked after every line:
// row from 1, 0 when unknown; the columns written on that row (up to the
// width, where the terminal holds the wrap until the next character).
static uint16_t cursorRow;
static uint16_t cursorColumn;
static bool columnKnown = true;
static volatile sig_atomic_t positionLost = 1; // at the start, after a resize or a stop
static volatile sig_atomic_t resumedFlag;
static bool endingBySignal;
static bool progressStopped; // the report goes to a reader that prints on this terminal

static char output[4096];
static size_t outputUsed;
static int outputError; // errno of a failed flush, reported by the next write

// Without a terminal: the row being written, as it would stand on screen.
static std::string plainLine;
static size_t plainColumn;
static int plainFd = 2;
enum : size_t { kPlainLineLimit = 65536 };


// ---- Output ------------------------------------------------------------

void ttyFlush() {
    if (tty < 0 || outputUsed == 0)
        return;
    int err = writeAll(tty, output, outputUsed);
    outputUsed = 0;
    if (err != 0 && outputError == 0)
        outputError = err;
}

static void emit(const char *data, size_t length) {
    if (outputUsed + length > sizeof output)
        ttyFlush();
    if (length > sizeof output) {
        int err = writeAll(tty, data, length);
        if (err != 0 && outputError == 0)
            outputError = err;
        return;
    }
    memcpy(output + outputUsed, data, length);
    outputUsed += length;
}

static void emit(const char *literal) { emit(literal, strlen(literal)); }

void ttySend(const char *sequence) { emit(sequence); }

int ttyDescriptor() { return tty; }

// The result of console output so far: a failed flush fails the next write.
static IoStatus outputStatus() {
    if (outputError == 0)
        return kIoOk;
    int err = outputError;
    outputError = 0;
    return hostFailure(err, HostOp::kWrite, tty >= 0 ? "/dev/tty" : "standard error");
}

// Standard error as the screen: a line is written when it ends, with what
// the carriage returns and clearing left of it.
static void plainPut(char c) {
    if (plainColumn < plainLine.size())
        plainLine[plainColumn] = c;
    else if (plainLine.size() < kPlainLineLimit)
        plainLine.push_back(c);
    ++plainColumn;
}

static void plainEndLine() {
    plainLine.push_back('\n');
    int err = writeAll(plainFd, plainLine.data(), plainLine.size());
    // Standard error closed or gone: there is nobody to show the text to.
    if (err != 0 && err != EBADF && err != EPIPE && outputError == 0)
        outputError = err;
    plainLine.clear();
    plainColumn = 0;
}


static void refreshSize();

static void forgetPosition() {
    if (!positionLost)
        return;
    positionLost = 0;
    cursorRow = 0;
    columnKnown = false;
}

static void rowDown() {
    if (cursorRow != 0 && cursorRow < rows)
        ++cursorRow;
}

// One byte that reached the terminal, as it moves the cursor; returns the
// columns it took.
static unsigned follow(uint8_t c) {
    if (c == '\r') {
        cursorColumn = 0;
        columnKnown = true;
        return 0;
    }
    if (c == '\n') {
        rowDown();
        return 0;
    }
    unsigned width = ttyColumnsCompleted(c);
    if (width > 0 && columns > 0 && cursorColumn + width > columns) {
        rowDown();
        cursorColumn = 0;
        ++lineWraps;
    }
    cursorColumn = static_cast<uint16_t>(cursorColumn + width);
    return width;
}

void ttyFollowOutput(const char *data, size_t length) {
    if (tty < 0)
        return;
    refreshSize();
    forgetPosition();
    for (size_t i = 0; i < length; ++i)
        follow(static_cast<uint8_t>(data[i]));
}

uint16_t ttyKnownRow() {
    refreshSize();
    forgetPosition();
    return cursorRow;
}

void ttySetKnownPosition(uint16_t row, uint16_t column) {
    cursorRow = row;
    cursorColumn = column > 0 ? static_cast<uint16_t>(column - 1) : 0;
    columnKnown = true;
}

void ttyForgetRow() { cursorRow = 0; }

bool ttyTakeResumed() {
    if (!resumedFlag)
        return false;
    resumedFlag = 0;
    return true;
}

void ttyNoteEndBySignal() { endingBySignal = true; }

bool consoleShowsProgress() { return tty >= 0 && !plainTerminal && !progressStopped && !modesTaken(); }

void ttyShareWithReader() {
    if (progressStopped || tty < 0)
        return;
    progressStopped = true;
    if (lineLeftBehind && !modesTaken()) {
        emit("\x1b[J");
        lineLeftBehind = false;
        rowsBelow = 0;
    }
    ttyFlush();
}

IoStatus consoleWrite(TextView text) {
    std::string safe = ttySafeText(text.data, text.length, false);
    if (tty >= 0) {
        refreshSize();
        forgetPosition();
    }
    for (char c : safe) {
        if (tty < 0) {
            plainPut(c);
            continue;
        }
        emit(&c, 1);
        if (lineColumns == 0) {
            lineWraps = 0;
            wrapsKnown = columnKnown;
        }
        lineColumns += follow(static_cast<uint8_t>(c));
        lineLeftBehind = false;
    }
    return outputStatus();
}

// Back to the first column of the line being written (of its first row
// when it wrapped).
static void carriageReturn() {
    refreshSize();
    unsigned up = lineColumns > 0 && columns > 0 ? (lineColumns - 1) / columns : 0;
    if (lineColumns > 0 && wrapsKnown)
        up = lineWraps;
    emit("\r");
    forgetPosition();
    cursorColumn = 0;
    columnKnown = true;
    if (cursorRow != 0)
        cursorRow = static_cast<uint16_t>(cursorRow > up ? cursorRow - up : 1);
    if (up > 0) {
        char seq[16];
        int n = snprintf(seq, sizeof seq, "\x1b[%uA", up);
        emit(seq, static_cast<size_t>(n));
    }
    rowsBelow = up > rowsBelow ? up : rowsBelow;
    lineColumns = 0;
    lineLeftBehind = true;
}

IoStatus consoleWriteChar(char c) {
    if (c == '\r') {
        // Nothing is written over on a dumb terminal: a new line instead.
        if (tty >= 0 && plainTerminal && (!columnKnown || cursorColumn > 0))
            return consoleLineEnd();
        if (tty >= 0 && !plainTerminal)
            carriageReturn();
        else
            plainColumn = 0;
        return outputStatus();
    }
    return consoleWrite(TextView{&c, 1, false});
}

static void newLine() {
    lineColumns = 0;
    rowsBelow = 0;
    lineLeftBehind = false;
}

IoStatus consoleLineEnd() {
    if (tty >= 0) {
        emit("\r\n");
        refreshSize();
        forgetPosition();
        follow('\r');
        follow('\n');
        newLine();
    } else {
        plainEndLine();
    }
    return outputStatus();
}

IoStatus consoleClearToEol() {
    if (tty >= 0 && plainTerminal) {
        // Nothing to clear: nothing is ever written over.
    } else if (tty >= 0) {
        // A wrapped line overwritten by a shorter one: its rows below go too.
        emit(rowsBelow > 0 || layoutLost ? "\x1b[J" : "\x1b[K");
        rowsBelow = 0;
        layoutLost = 0;
        lineLeftBehind = false;
    } else if (plainColumn < plainLine.size()) {
        plainLine.resize(plainColumn);
    }
    return outputStatus();
}

IoStatus consoleFlushOutput() {
    ttyFlush();
    return outputStatus();
}

IoStatus consoleClearScreen() {
    if (tty >= 0) {
        // A dumb terminal goes on below what it shows: rows are counted from
        // here as if from the top, so a page never holds more than fits.
        if (!plainTerminal)
            emit("\x1b[H\x1b[2J");
        newLine();
        forgetPosition();
        ttySetKnownPosition(1, 1);
    }
    return outputStatus();
}

// PC colour numbers to ANSI: the PC order is blue, green, cyan, red for
// bits 0 to 2; ANSI's is red, green, blue.
static void emitColour(uint8_t c) {
    static const char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    if (c == kNormalColour) {
        emit("\x1b[39m");
        return;
    }
    char seq[6] = {'\x1b', '[', c >= 8 ? '9' : '3', ansi[c & 7], 'm', '\0'};
    emit(seq);
}

IoStatus consoleSetColour(uint8_t c) {
    c &= 0x0F;
    if (tty >= 0 && colours && c != colour) {
        emitColour(c);
        colourChanged = c != kNormalColour;
    }
    colour = c;
    return outputStatus();
}

uint16_t consoleCursorShape() { return kVisibleShape; }

IoStatus consoleSetCursorShape(uint16_t shape) {
    bool hide = (shape & kHiddenBit) != 0 && !plainTerminal;
    if (tty >= 0 && hide != (cursorHidden != 0))
        emit(hide ? "\x1b[?25l" : "\x1b[?25h");
    cursorHidden = hide;
    return outputStatus();
}

// ---- Cursor row ------------------------------------------------------------

enum : int { kRowAnswerWaitMs = 1000 };
static bool rowAnswers = true; // the terminal answers the cursor-position query

// The terminal is asked only when the row cannot be known from what was
// written: at the start, after a resize, a stop or a question.
uint16_t consoleCursorRow() {
    if (ttyDescriptor() < 0 || !rowAnswers)
        return 0;
    uint16_t known = ttyKnownRow();
    if (known != 0 || modesTaken() || plainTerminal) // another program's keys, or a terminal that cannot answer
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
    if (!sizeChanged)
        return;
    sizeChanged = 0;
    struct winsize ws = {};
    if (tty >= 0 && ioctl(tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    } else {
        rows = 25; // a terminal that does not say: the PC's height
        columns = 80;
    }
}

uint16_t consoleScreenRows() {
    if (tty < 0)
        return 0;
    refreshSize();
    return rows;
}

uint16_t consoleScreenColumns() {
    if (tty < 0)
        return 80; // text on standard error: the PC's width
    refreshSize();
    return columns;
}

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    if (tty < 0 || plainTerminal)
        return outputStatus();
    refreshSize();
    if (column < 1 || row < 1 || row > rows || (columns > 0 && column > columns))
        return outputStatus();
    char seq[32];
    int n = snprintf(seq, sizeof seq, "\x1b[%u;%uH", row, column);
    emit(seq, static_cast<size_t>(n));
    newLine();
    lineColumns = column - 1u;
    forgetPosition();
    ttySetKnownPosition(row, column);
    return outputStatus();
}

// ---- Terminal modes --------------------------------------------------------

void ttyStart() {
    const char *noColour = getenv("NO_COLOR");
    const char *term = getenv("TERM");
    plainTerminal = term == nullptr || term[0] == '\0' || strcmp(term, "dumb") == 0;
    colours = (noColour == nullptr || noColour[0] == '\0') && !plainTerminal;
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return;
    if (!modesStart(tty)) {
        close(tty);
        tty = -1;
        return;
    }
    ttyKeyboardStart();
}

void ttyToStandardOutput() { plainFd = 1; }

bool ttyIsTerminal(int fd) {
    return tty >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
}

// Colour and cursor as the run found them.
static void emitNormal() {
    if (colourChanged)
        emit("\x1b[39m");
    if (cursorHidden)
        emit("\x1b[?25h");
    colourChanged = 0;
    cursorHidden = 0;
}

void ttyFinish() {
    if (tty < 0) {
        if (!plainLine.empty())
            plainEndLine();
        return;
    }
    if (!modesInForeground()) {
        // Ended in the background (killed while stopped): the terminal is
        // the shell's, and writing to it could stop the process again.
        outputUsed = 0;
        return;
    }
    modesLook();
    if (modesTaken()) {
        // The screen is another program's (a pager): what is still to be
        // shown (a message, no progress) waits until it has ended, and so
        // do colour and cursor.
        modesEnd();
        emitNormal();
        ttyFlush();
        return;
    }
    if (lineLeftBehind) // a progress line the run did not get to clear (a signal ended it)
        emit("\x1b[J");
    // Ended by a signal in the middle of a line (at a question): the shell's
    // prompt belongs at the start of a fresh one.
    else if (endingBySignal && (!columnKnown || cursorColumn > 0))
        emit("\r\n");
    emitNormal();
    ttyFlush();
    modesEnd();
}

// Only async-signal-safe calls from here on.

static void restoreFromSignal(bool forget) {
    if (tty < 0)
        return;
    if (modesTaken()) { // another program's screen and modes
        modesGiveBack();
        return;
    }
    if (forget && (!columnKnown || cursorColumn > 0) && write(tty, "\r\n", 2) < 0) {
    }
    if (colourChanged && write(tty, "\x1b[39m", 5) < 0) {
    }
    if (cursorHidden && write(tty, "\x1b[?25h", 6) < 0) {
    }
    modesGiveBack();
}

void ttyEmergencyRestore() { restoreFromSignal(true); }

// A stop: the job-control shell writes its line next, which belongs at the
// start of a fresh one (the cursor may stand after a question).
void ttySuspend() {
    if (tty >= 0 && !modesTaken() && (!columnKnown || cursorColumn > 0) && write(tty, "\r\n", 2) < 0) {
    }
    restoreFromSignal(false);
}

// Back in the foreground: raw again if the modes were the run's at the
// stop, the cursor hidden again if it was. In the background the terminal
// is left alone until the next SIGCONT.
void ttyResume() {
    if (tty < 0 || tcgetpgrp(tty) != getpgrp())
        return;
    modesTakeAgain();
    if (!modesTaken() && cursorHidden && write(tty, "\x1b[?25l", 6) < 0) {
    }
    sizeChanged = 1;
    positionLost = 1; // the shell wrote on the screen meanwhile
    resumedFlag = 1;
}

void ttyNoteResize() {
    sizeChanged = 1;
    layoutLost = 1;
    positionLost = 1;
}
