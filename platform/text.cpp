/*
 * Basic operations on text views, comparing and changing single bytes without regard to locale or
 * encoding.
 */
#include "platform/text.h"

TextView textOf(const char *literal) {
    uint16_t n = 0;
    while (literal[n] != '\0')
        ++n;
    return TextView{literal, n, false};
}

bool textEquals(TextView a, TextView b) {
    if (a.length != b.length)
        return false;
    for (uint16_t i = 0; i < a.length; ++i)
        if (a.data[i] != b.data[i])
            return false;
    return true;
}

bool textEquals(TextView a, const char *literal) { return textEquals(a, textOf(literal)); }

bool isDotEntry(TextView name) {
    return (name.length == 1 && name.data[0] == '.') ||
           (name.length == 2 && name.data[0] == '.' && name.data[1] == '.');
}

bool isDotEntry(const char *name) { return isDotEntry(textOf(name)); }

// Only the length shrinks; the view still points at the same characters and keeps its `cut` flag.
TextView textFirst(TextView v, uint16_t n) {
    if (n < v.length)
        v.length = n;
    return v;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Scans backwards, so the last separator decides: "C:\A\B.TXT" gives 5, the index of "B". A path
// that ends in a separator gives its full length, an empty name.
uint16_t nameStart(TextView path, bool slashes) {
    uint16_t start = path.length;
    for (; start > 0; --start) {
        char c = path.data[start - 1];
        if (c == '\\' || c == ':' || (slashes && c == '/'))
            break;
    }
    return start;
}
