// Text made safe for a terminal: what the console and standard output on
// the terminal are given, so that no name can act on the screen.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_TTYTEXT_H
#define VESKO_PLATFORM_POSIX_TERMINAL_TTYTEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/screenchars.h"

// Text as a terminal may be given it without obeying any of it, masked as
// platform/screenchars.h masks it for every terminal: every control
// character (C0, DEL, and the C1 range, raw or encoded in UTF-8), every
// format character that reorders or breaks the text and every byte that is
// not part of well-formed UTF-8 becomes '?'. With `keepLineEnds`, the CR LF
// of a line end stays.
std::string ttySafeText(const char *data, size_t length, bool keepLineEnds);

// The columns of the character that a byte written to the terminal
// completes: 0 while a UTF-8 sequence is still open and for combining marks,
// 2 for wide characters. What reaches the terminal was made safe before, so
// its sequences are well formed.
unsigned ttyColumnsCompleted(uint8_t c);

#endif
