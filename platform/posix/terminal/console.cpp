// The console's screen on a terminal: output buffered and sent with ANSI
// sequences, colours, the cursor's visibility and position, the terminal's
// modes. Without a terminal, or when the run is a filter, the text goes to
// standard error as the screen would show it, line by line.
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
#include "platform/posix/process.h"
#include "platform/posix/terminal/ttytext.h"
#include "platform/posix/terminal/termmodes.h"
#include "platform/posix/files/writeall.h"
#include "platform/screenchars.h"

enum : uint8_t { kNormalColour = 7 };
enum : uint16_t { kVisibleShape = 0x0607, kHiddenBit = 0x2000 };

static int tty = -1;      // the screen's terminal; -1: plain lines on standard error
static int keyboard = -1; // the terminal the keys come from
static bool colours;
// The report goes into a pipe or socket: the run is a filter, and the
// terminal is the reader's (a pager's, or of a program that prints on it).
// The screen's text goes to standard error as plain lines, nothing on the
// terminal is drawn over, and its keys are read for a question alone.
static bool filter;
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

static volatile sig_atomic_t resumedFlag;
static bool endingBySignal;
// Where nothing is written over, the answer to a question ended its line:
// the line end the question's caller writes next is that one.
static bool answerEndedLine;

static char output[4096];
static size_t outputUsed;
static int outputError; // errno of a failed flush, reported by the next write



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

int ttyDescriptor() { return keyboard; }

// The result of console output so far: a failed flush fails the next write.
static IoStatus outputStatus() {
    if (outputError == 0)
        return kIoOk;
    int err = outputError;
    outputError = 0;
    return hostFailure(err, HostOp::kWrite, tty >= 0 ? "/dev/tty" : "standard error");
}

// A line of the screen without a terminal, written as it ends.
static void endPlainLine() {
    int err = plainEndLine();
    if (err != 0 && outputError == 0)
        outputError = err;
}


static void refreshSize();

// One byte that reached the terminal, as it moves the cursor; returns the
// columns it took.
static unsigned follow(uint8_t c) { return placeFollow(c, rows, columns, lineWraps); }

void ttyFollowOutput(const char *data, size_t length) {
    if (tty < 0)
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

bool ttyTakeResumed() {
    if (!resumedFlag)
        return false;
    resumedFlag = 0;
    return true;
}

void ttyNoteEndBySignal() { endingBySignal = true; }

bool consoleShowsProgress() { return tty >= 0 && !plainTerminal; }

bool ttyFilter() { return filter; }

void ttyShowQuestion() {
    if (tty < 0) {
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
    if (tty >= 0 && plainTerminal && placeMidLine()) {
        consoleLineEnd();
        answerEndedLine = true;
    } else if (tty < 0 && plainLinePending()) {
        endPlainLine();
        answerEndedLine = true;
    }
}

IoStatus consoleWrite(TextView text) {
    std::string safe = ttySafeText(text.data, text.length, false);
    if (!safe.empty())
        answerEndedLine = false;
    if (tty >= 0) {
        refreshSize();
        placeTakeLoss();
    }
    for (char c : safe) {
        if (tty < 0) {
            plainPut(c);
            continue;
        }
        emit(&c, 1);
        if (lineColumns == 0) {
            lineWraps = 0;
            wrapsKnown = placeColumnKnown();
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
    unsigned up = rowsOfLine(lineColumns, columns) - 1;
    if (lineColumns > 0 && wrapsKnown)
        up = lineWraps;
    emit("\r");
    placeTakeLoss();
    placeReturn(up);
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
        if (tty >= 0 && plainTerminal && placeMidLine())
            return consoleLineEnd();
        if (tty >= 0 && !plainTerminal)
            carriageReturn();
        else
            plainReturn();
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
    if (answerEndedLine) {
        answerEndedLine = false;
        return outputStatus();
    }
    if (tty >= 0) {
        emit("\r\n");
        refreshSize();
        placeTakeLoss();
        follow('\r');
        follow('\n');
        newLine();
    } else {
        endPlainLine();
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
    if (tty >= 0) {
        // A dumb terminal goes on below what it shows: rows are counted from
        // here as if from the top, so a page never holds more than fits.
        if (!plainTerminal)
            emit("\x1b[H\x1b[2J");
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
    if (tty < 0 || !rowAnswers)
        return 0;
    uint16_t known = ttyKnownRow();
    if (known != 0 || plainTerminal) // a terminal that cannot answer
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
    placeTakeLoss();
    ttySetKnownPosition(row, column);
    return outputStatus();
}

// ---- Terminal modes --------------------------------------------------------

void ttyStart() {
    const char *noColour = getenv("NO_COLOR");
    const char *term = getenv("TERM");
    plainTerminal = term == nullptr || term[0] == '\0' || strcmp(term, "dumb") == 0;
    colours = (noColour == nullptr || noColour[0] == '\0') && !plainTerminal;
    struct stat out;
    filter = fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct termios modes;
    if (filter ? tcgetattr(fd, &modes) != 0 : !modesStart(fd)) {
        close(fd);
        return;
    }
    keyboard = fd;
    if (!filter)
        tty = fd;
    ttyKeyboardStart();
}

void ttyToStandardOutput() { plainToStandardOutput(); }

bool ttyIsTerminal(int fd) {
    return keyboard >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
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
        if (plainLinePending())
            endPlainLine();
        modesRelease(); // a question cut short by a signal
        return;
    }
    if (!modesInForeground()) {
        // Ended in the background (killed while stopped): the terminal is
        // the shell's, and writing to it could stop the process again.
        outputUsed = 0;
        return;
    }
    if (lineLeftBehind) // a progress line the run did not get to clear (a signal ended it)
        emit("\x1b[J");
    // Ended by a signal in the middle of a line (at a question): the shell's
    // prompt belongs at the start of a fresh one.
    else if (endingBySignal && placeMidLine())
        emit("\r\n");
    emitNormal();
    ttyFlush();
    modesRelease();
}

// Only async-signal-safe calls from here on.

static void restoreFromSignal(bool forget) {
    if (tty < 0) {
        modesGiveBack(); // a filter's question: its modes alone
        return;
    }
    if (forget && placeMidLine() && write(tty, "\r\n", 2) < 0) {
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
    if (tty >= 0 && placeMidLine() && write(tty, "\r\n", 2) < 0) {
    }
    restoreFromSignal(false);
}

// Back in the foreground: raw again if the modes were the run's at the
// stop, the cursor hidden again if it was. In the background the terminal
// is left alone until the next SIGCONT.
void ttyResume() {
    if (keyboard < 0 || tcgetpgrp(keyboard) != getpgrp())
        return;
    modesTakeAgain();
    if (tty >= 0 && cursorHidden && write(tty, "\x1b[?25l", 6) < 0) {
    }
    sizeChanged = 1;
    placeLose(); // the shell wrote on the screen meanwhile
    resumedFlag = 1;
}

void ttyNoteResize() {
    sizeChanged = 1;
    layoutLost = 1;
    placeLose();
}
