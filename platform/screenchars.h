// The characters a terminal obeys instead of showing them: what the screen
// and a report on it show as "?".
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

#endif
