// The characters a terminal obeys instead of showing them, what the screen
// and a report on it show as "?", and the one masking of text for a
// terminal that every backend uses; and the rows a line takes on the screen.
#ifndef VESKO_PLATFORM_SCREENCHARS_H
#define VESKO_PLATFORM_SCREENCHARS_H

#include <stdint.h>

#include "platform/text.h"

// C0, DEL and C1, which move the cursor or start sequences; and the format
// characters that reorder or break the text around them (bidirectional
// embeddings, overrides and isolates, the line and paragraph separators),
// with which a name could show as another: "bidi\u202Etxt.exe" as
// "bidiexe.txt".
inline bool isScreenControl(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Text as a terminal may be given it without obeying any of it: every
// character above and every byte that is not part of well-formed UTF-8
// becomes '?'. With `keepLineEnds`, the CR LF of a line end stays (a pair
// may be split between two writes). The masked text, never longer than
// `length`, goes to `out`; returns its length.
uint32_t maskForScreen(const char *data, uint32_t length, bool keepLineEnds, char *out);

// A write to the terminal that is a line end alone, which the report writes
// apart from its text (platformWrite): the one CR LF that passes unmasked.
inline bool isLineEndAlone(const char *data, uint32_t count) {
    return count == 2 && data[0] == '\r' && data[1] == '\n';
}

// Where a character `columns` wide that is written at `column` of a row
// (from 0; `width` once the row is full, a terminal holding the wrap until
// the next character) ends on a screen `width` columns wide, as a terminal
// places it: a character that does not fit what is left of the row goes to
// the next row first, which `wrapped` tells, so a double-width one leaves
// the last column empty. A character of no width stays, and nothing wraps
// where the width is not known (0).
inline uint32_t columnAfter(uint32_t column, uint32_t columns, uint32_t width, bool &wrapped) {
    wrapped = columns > 0 && width > 0 && column + columns > width;
    return (wrapped ? 0 : column) + columns;
}

// The rows a line takes on a screen `width` columns wide when it is written
// from the first column, each character where columnAfter places it (an
// invalid byte is a character of one column): one for an empty line, and
// one where the width is not known. The pager counts its page with it and
// the console follows its cursor by columnAfter, so both agree.
uint32_t rowsOfLine(TextView line, uint32_t width);

#endif
