// The screen without a terminal: the console's text as plain lines on
// standard error (or standard output, for --help), each written when it
// ends, with what carriage returns and clearing left of it.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_PLAINSCREEN_H
#define VESKO_PLATFORM_POSIX_TERMINAL_PLAINSCREEN_H

// A character at the column being written; a carriage return goes back to
// the line's start; clearing drops what stands right of the column.
void plainPut(char c);
void plainReturn();
void plainClearToEol();

// Writes the line with its line end. Returns 0, or the errno of a failed
// write (a closed or vanished stream is nobody to show the text to: 0).
int plainEndLine();

// Writes what the line holds so far, without a line end (a question waits
// after it); what follows is written after it. Returns as plainEndLine.
int plainShowPending();

// True while a line has text that was not written yet.
bool plainLinePending();

// The lines go to standard output instead of standard error.
void plainToStandardOutput();

#endif
