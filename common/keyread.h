// Keys read from the Console: the wait for a key (and the question shown
// again when a stop broke it), the abort poll's read, a question's answer.
#ifndef VESKO_COMMON_KEYREAD_H
#define VESKO_COMMON_KEYREAD_H

#include <stdint.h>

enum : uint8_t { kKeyEsc = 27 };

// Waits for one key code, without echo. When the wait was broken by a stop
// and a continue, the line being written (a question) is shown again, or,
// with `promptLine`, that line and a line end.
uint8_t conReadKey(const char *promptLine = nullptr);

// The same, and `resumed` set when the wait was broken by a stop and a
// continue (the line was shown again, lower down).
uint8_t conReadKey(const char *promptLine, bool &resumed);

// Reads a key code that is waiting (the abort poll): nothing is shown.
uint8_t conTakeKey();

// A key read for a question: one code, letters a-z upper-cased.
uint8_t conReadAnswer();

#endif
