// The characters a terminal obeys instead of showing them, what the screen
// and a report on it show as "?", and the one masking of text for a
// terminal that every backend uses; and the rows a line takes on the screen.
#ifndef VESKO_PLATFORM_SCREENCHARS_H
#define VESKO_PLATFORM_SCREENCHARS_H

#include <stdint.h>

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

// The rows a line of `columns` display columns takes on a screen `width`
// columns wide, each row filled before the next: one for an empty line, and
// one where the width is not known. The pager counts its page with it and
// the console goes back up a wrapped line with it, so both agree.
inline uint32_t rowsOfLine(uint32_t columns, uint32_t width) {
    return columns == 0 || width == 0 ? 1 : (columns + width - 1) / width;
}

#endif
