// Two host names that one case-blind lookup takes for the same: equal
// character by character once each is folded (foldCodePoint), bytes that
// are not UTF-8 compared as they are. The rule the name matcher applies to
// a pattern's plain characters, for the backends that look up a typed
// folder or a PATH item level by level.
#ifndef VESKO_PLATFORM_SAMENAME_H
#define VESKO_PLATFORM_SAMENAME_H

#include "platform/utf8.h"

inline uint32_t foldedCharAt(TextView t, uint16_t &at) {
    Utf8Char c = decodeUtf8(t, at);
    at = static_cast<uint16_t>(at + c.length);
    // An invalid byte stays apart from every code point.
    return c.valid ? foldCodePoint(c.code) : (0x80000000u | c.code);
}

inline bool sameNameFolded(TextView a, TextView b) {
    uint16_t i = 0, j = 0;
    while (i < a.length && j < b.length)
        if (foldedCharAt(a, i) != foldedCharAt(b, j))
            return false;
    return i == a.length && j == b.length;
}

#endif
