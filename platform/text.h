// The text types of the platform interface, shared by the core and every
// backend: bounded strings of single-byte characters with a fixed capacity.
// Assigning or appending beyond the capacity keeps what fits, silently, and
// remembers that the text was cut, so that a platform which must not act on a
// cut path can refuse it.
#ifndef VESKO_PLATFORM_TEXT_H
#define VESKO_PLATFORM_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "platform/limits.h"

// A read-only view of characters owned elsewhere.
struct TextView {
    const char *data;
    uint16_t length;
    bool cut; // the text behind the view lost characters to a capacity
};

// A view of a NUL-terminated literal.
TextView textOf(const char *literal);

// Position and cut state of a string, to go back to after appending.
struct TextMark {
    uint16_t length;
    bool cut;
};

template <uint16_t N> struct BoundedString {
    uint16_t length;
    bool cut;
    char text[N];

    static constexpr uint16_t capacity = N;

    void clear() {
        length = 0;
        cut = false;
    }
    TextView view() const { return TextView{text, length, cut}; }
    char at(uint16_t index) const { return text[index]; } // 0-based
    bool empty() const { return length == 0; }
    char last() const { return length ? text[length - 1] : '\0'; }

    void append(char c) {
        if (length < N)
            text[length++] = c;
        else
            cut = true;
    }
    void append(TextView v) {
        uint16_t room = static_cast<uint16_t>(N - length);
        uint16_t n = v.length <= room ? v.length : room;
        for (uint16_t i = 0; i < n; ++i)
            text[length + i] = v.data[i];
        length = static_cast<uint16_t>(length + n);
        if (n < v.length || v.cut)
            cut = true;
    }
    void append(const char *literal) { append(textOf(literal)); }
    template <uint16_t M> void append(const BoundedString<M> &other) { append(other.view()); }

    void assign(TextView v) {
        clear();
        append(v);
    }
    void assign(const char *literal) { assign(textOf(literal)); }
    template <uint16_t M> void assign(const BoundedString<M> &other) { assign(other.view()); }

    // Keeps the first n characters (n may exceed the length: nothing happens).
    void keepFirst(uint16_t n) {
        if (n < length) {
            length = n;
            cut = true;
        }
    }
    // Drops the first n characters.
    void dropFirst(uint16_t n) {
        if (n >= length) {
            length = 0;
            return;
        }
        for (uint16_t i = n; i < length; ++i)
            text[i - n] = text[i];
        length = static_cast<uint16_t>(length - n);
    }
    void removeLast() {
        if (length)
            --length;
    }

    TextMark mark() const { return TextMark{length, cut}; }
    void restore(TextMark m) {
        length = m.length;
        cut = m.cut;
    }
};

typedef BoundedString<kTextCapacity> Text;
typedef BoundedString<kPathCapacity> PathText;
typedef BoundedString<kNameCapacity> NameText;
typedef BoundedString<kPatternCapacity> PatternText;

// Exact comparison, case-sensitive, same length.
bool textEquals(TextView a, TextView b);
bool textEquals(TextView a, const char *literal);

// The view of the first n characters of v (all of it if shorter).
TextView textFirst(TextView v, uint16_t n);

// Only the letters a-z and A-Z change; codes above 127 stay as they are.
char upperAscii(char c);
char lowerAscii(char c);
bool isAsciiLetter(char c);

// True for "." and "..", the entries by which a directory names itself and
// its parent; the second form for a host's NUL-terminated name.
bool isDotEntry(TextView name);
bool isDotEntry(const char *name);

// Where the name of a DOS path begins: after its last backslash or colon,
// or slash as well with `slashes` (0 when it has none of them).
uint16_t nameStart(TextView path, bool slashes = false);

#endif
