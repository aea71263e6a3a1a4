// The console: the controlling terminal (/dev/tty) as screen and keyboard,
// or, without one, plain text on standard error and no keyboard.
#ifndef VESKO_PLATFORM_POSIX_CONSOLE_H
#define VESKO_PLATFORM_POSIX_CONSOLE_H

#include <stddef.h>

#include <string>

// Opens the terminal and puts it into raw mode (no echo, keys one by one,
// Ctrl-C still a signal).
void consoleStart();

// Instead of consoleStart: the screen's text goes to standard output as
// plain lines (help asked for with --help), and there is no keyboard.
void consoleToStandardOutput();

// Writes what is buffered, restores colour, cursor and terminal modes.
void consoleFinish();

// Writes what is buffered (before anything goes to standard output).
void consoleFlush();

// True when the descriptor writes to the console's terminal.
bool consoleIsTerminal(int fd);

// Text as a terminal may be given it without obeying any of it: every
// control character (C0, DEL, and the C1 range, raw or encoded in UTF-8)
// and every byte that is not part of well-formed UTF-8 becomes '?'. With
// `keepLineEnds`, the CR LF of a line end stays.
std::string terminalSafe(const char *data, size_t length, bool keepLineEnds);

// Between the screen and the keyboard: the terminal's descriptor (-1 when
// there is none), a control sequence put into the output, the keyboard's
// own start.
int consoleTerminal();
void consoleSend(const char *sequence);
void keyboardStart();

// The terminal's answer to a cursor-position query, waited for up to
// `waitMs`: its row (0 when none came) and `column`. Keys typed meanwhile
// stay in the keyboard's input.
uint16_t keyboardRowAnswer(int waitMs, uint16_t &column);

// The cursor's place, followed from what is written: the report's text
// that reached the terminal, the row where it is known (0: ask the
// terminal), and the answer of the terminal when it was asked.
void consoleFollowOutput(const char *data, size_t length);
uint16_t consoleKnownRow();
void consoleSetKnownPosition(uint16_t row, uint16_t column);
void consoleForgetRow();

// The report is about to go into a pipe or socket, whose reader may print
// on this terminal at any time: a progress line still standing is erased,
// and none is drawn from now on, so that no path is left among its lines.
void consoleShareWithReader();

// True once after the process was stopped and continued.
bool consoleTakeResumed();

// The run ends by a signal: the cursor is left at the start of a line.
void consoleNoteEndBySignal();

// For signal handlers (async-signal-safe): put the terminal right before
// the process ends or stops, and take it back when the process continues.
void consoleEmergencyRestore();
void consoleSuspend();
void consoleResume();
void consoleNoteResize();

#endif
