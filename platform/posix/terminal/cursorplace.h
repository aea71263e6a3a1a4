// Where the terminal's cursor stands, followed from the bytes written to it
// (the report on the terminal included), so that the terminal need not be
// asked after every line.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_CURSORPLACE_H
#define VESKO_PLATFORM_POSIX_TERMINAL_CURSORPLACE_H

#include <stdint.h>

// The place is no longer known: the screen was resized or the shell wrote on
// it during a stop. Async-signal-safe; it takes effect at the next use.
void placeLose();

// Takes a loss noted since into account: row and column become unknown.
void placeTakeLoss();

// One byte that reached a terminal of `rows` by `columns`, as it moves the
// cursor. Returns the columns it took; a wrap at the right edge (a wide
// character may leave a column empty) adds one to `wraps`.
unsigned placeFollow(uint8_t c, uint16_t rows, uint16_t columns, unsigned &wraps);

// A carriage return that also went `up` rows, to the first row of a wrapped line.
void placeReturn(unsigned up);

// The row from 1, 0 when unknown; set from the terminal's answer (row and
// column from 1), or forgotten after a question.
uint16_t placeRow();
void placeSet(uint16_t row, uint16_t column);
void placeForgetRow();

// True when the column is known; true when the cursor may stand after text
// on its row, so that a fresh line is needed (async-signal-safe).
bool placeColumnKnown();
bool placeMidLine();

#endif
