// Text helpers of the core: letter case, decimal numbers, right-aligned
// fields. All work on bounded strings and never allocate.
#ifndef VESKO_COMMON_TEXT_H
#define VESKO_COMMON_TEXT_H

#include "platform/text.h"
#include "platform/utf8.h"

template <uint16_t N> void toUpperAscii(BoundedString<N> &s) {
    for (uint16_t i = 0; i < s.length; ++i)
        s.text[i] = upperAscii(s.text[i]);
}
template <uint16_t N> void toLowerAscii(BoundedString<N> &s) {
    for (uint16_t i = 0; i < s.length; ++i)
        s.text[i] = lowerAscii(s.text[i]);
}

// Upper or lower case as the platform has it: a to z only under the DOS
// limits; on a host with long names every letter of a UTF-8 text (bytes that
// are not UTF-8 stay as they are).
template <uint16_t N> void toUpperText(BoundedString<N> &s) {
    if constexpr (kLongNames)
        convertCase(s, kCaseUpper);
    else
        toUpperAscii(s);
}
template <uint16_t N> void toLowerText(BoundedString<N> &s) {
    if constexpr (kLongNames)
        convertCase(s, kCaseLower);
    else
        toLowerAscii(s);
}

// The widest signed integer of the target: counts fit in it, and on a
// host sizes and totals too (DOS's are unsigned 32-bit, see below).
#if defined(VESKO_DOS_LIMITS)
typedef int32_t WideInt;
#else
typedef FileSize WideInt;
#endif

// Decimal text of a signed number, no padding; at most 20 characters.
struct NumberText {
    char text[21];
    uint16_t length;
    TextView view() const { return TextView{text, length, false}; }
};
NumberText decimalText(WideInt value);
#if defined(VESKO_DOS_LIMITS)
NumberText decimalText(uint32_t value); // a size or a byte total
#endif

// Two digits with a leading zero below 10 (unsigned comparison).
NumberText twoDigitText(uint16_t value);

// A value right-aligned in a field of `width` columns: the number of blanks
// to put in front of a text of `length` characters (0 if it is wider).
uint16_t padWidth(uint16_t length, uint16_t width);

#endif
