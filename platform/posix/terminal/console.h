// The console: the controlling terminal (/dev/tty) as screen and keyboard,
// or, without one, plain text on standard error and no keyboard. A run
// whose report goes into a pipe or socket is a filter: plain text on
// standard error, and the terminal's keys for its questions alone.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_CONSOLE_H
#define VESKO_PLATFORM_POSIX_TERMINAL_CONSOLE_H

#include <stddef.h>
#include <stdint.h>

// Opens the terminal and puts it into raw mode (no echo, keys one by one,
// Ctrl-C still a signal); a filter leaves its modes alone.
void ttyStart();

// True when the run is a filter: its report goes into a pipe or socket,
// whose reader has the terminal.
bool ttyFilter();

// Instead of ttyStart: the screen's text goes to standard output as
// plain lines (help asked for with --help), and there is no keyboard.
void ttyToStandardOutput();

// Writes what is buffered, restores colour, cursor and terminal modes.
void ttyFinish();

// Writes what is buffered (before anything goes to standard output).
void ttyFlush();

// True when the descriptor writes to the console's terminal.
bool ttyIsTerminal(int fd);

// Between the screen and the keyboard: the keyboard's terminal (-1 when
// there is none), a control sequence put into the output, the keyboard's
// own start.
int ttyDescriptor();
void ttySend(const char *sequence);
void ttyKeyboardStart();

// The terminal's answer to a cursor-position query, waited for up to
// `waitMs`: its row (0 when none came) and `column`. Keys typed meanwhile
// stay in the keyboard's input.
uint16_t ttyRowAnswer(int waitMs, uint16_t &column);

// The cursor's place, followed from what is written: the report's text
// that reached the terminal, the row where it is known (0: ask the
// terminal), and the answer of the terminal when it was asked.
void ttyFollowOutput(const char *data, size_t length);
uint16_t ttyKnownRow();
void ttySetKnownPosition(uint16_t row, uint16_t column);
void ttyForgetRow();

// Before a question waits for its key: its text is shown, also where the
// screen's lines are written only as they end. After the key: where
// nothing is written over, the question's line is ended.
void ttyShowQuestion();
void ttyAnswered();

// True once after the process was stopped and continued.
bool ttyTakeResumed();

// The run ends by a signal: the cursor is left at the start of a line.
void ttyNoteEndBySignal();

// For signal handlers (async-signal-safe): put the terminal right before
// the process ends or stops, and take it back when the process continues.
void ttyEmergencyRestore();
void ttySuspend();
void ttyResume();
void ttyNoteResize();

#endif
