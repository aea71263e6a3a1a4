// The console: the Windows console's screen buffer and input, opened as
// CONOUT$ and CONIN$ so that a redirected standard output never receives
// what the screen shows; without a console, plain text on standard error
// and no keyboard.
#ifndef VESKO_PLATFORM_WIN32_CONSOLE_H
#define VESKO_PLATFORM_WIN32_CONSOLE_H

#include <windows.h>

#include <string>

#include "platform/screenchars.h"

// Opens the console. When standard output is a pipe the run is a filter:
// the screen's text goes to standard error as plain lines, and the
// keyboard is read for a question alone (its reader may read it too).
void winConsoleStart();

// True when the run is a filter.
bool winConsoleFilter();

// Before a question waits for its key: its text is shown, also where the
// screen's lines are written only as they end. After the key (or when no
// key can come): where nothing is written over, the question's line ends.
void winShowQuestion();
void winAnswered();

// Instead of winConsoleStart: the screen's text goes to standard output as
// plain lines (help asked for), and there is no keyboard.
void winConsoleToStandardOutput();

// Restores colour, cursor and input mode; ends a line left open on
// standard error.
void winConsoleFinish();

// The run ends on Ctrl-C, Ctrl-Break or a closed console: a line it was
// writing (a question) is ended, so the shell's prompt starts a fresh one.
void winNoteEndBySignal();

// For the control handler's thread: colour, cursor and modes put back.
void winEmergencyRestore();

// The console's input handle, or INVALID_HANDLE_VALUE without a keyboard.
HANDLE winConsoleInput();

// True when the handle is a console screen buffer.
bool winIsConsoleHandle(HANDLE h);

// Text as a console may be given it without acting on any of it, masked
// as platform/screenchars.h masks it for every terminal, in UTF-16.
std::wstring winSafeText(const char *data, size_t length, bool keepLineEnds);

#endif
