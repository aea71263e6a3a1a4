// UTF-8 text as a host with long names spells its names: decoding, display
// columns, and the Unicode letter case used to show names in upper case and
// to match them without regard to case. Under the DOS limits text is the PC
// character set, one byte a character and a column, and only a to z have a
// case. Table-driven, no heap.
#ifndef VESKO_PLATFORM_UTF8_H
#define VESKO_PLATFORM_UTF8_H

#include "platform/text.h"

// One character of a text: its code point and its length in bytes. A byte
// that does not start a well-formed sequence (stray continuation, overlong
// form, surrogate, beyond U+10FFFF, cut short) is a character of its own,
// `valid` false, `code` the byte's value.
struct Utf8Char {
    uint32_t code;
    uint8_t length;
    bool valid;
};

// The bytes of a sequence that begins with `lead`, by its high bits alone:
// 2, 3 or 4 for a lead byte (0xC0 and up), 1 for any other. What reads text
// a piece at a time counts with it how much of a character is still to
// come; whether the sequence is well formed is decodeUtf8's to say (it
// refuses the overlong leads 0xC0 and 0xC1 and those past U+10FFFF).
inline uint8_t utf8SequenceLength(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The character at byte `at` (below text.length).
Utf8Char decodeUtf8(TextView text, uint16_t at);

// Writes a code point as 1 to 4 bytes; returns how many.
uint8_t encodeUtf8(uint32_t code, char *out);

// True when every byte belongs to a well-formed sequence.
bool isValidUtf8(TextView text);

// Unicode's simple mappings, one character to one (a character without
// one maps to itself): upper and lower case, for what is shown, and the
// simple case folding (CaseFolding.txt status C and S, not the Turkic T),
// the one form compared wherever names match without regard to case. Two
// texts compare equal when their folds do: ß and ẞ, σ, ς and Σ, the Kelvin
// sign and k; dotless ı and dotted İ fold to themselves, apart from i and I.
// A fold folds no further, and a letter's upper and lower case fold as the
// letter does, but for those two: ı upper-cases to I, which folds to i, and
// İ lower-cases to i. A search therefore compares the name as typed, never
// one put into the case of the run.
uint32_t upperCodePoint(uint32_t code);
uint32_t lowerCodePoint(uint32_t code);
uint32_t foldCodePoint(uint32_t code);

// The length of a name in the units that the host's name limit counts
// (kNameUnitLimit): UTF-16 units where the host keeps names so (Windows: a
// character beyond U+FFFF takes two), bytes otherwise.
uint16_t nameUnits(TextView name);

// Display columns of one character: 0 for a combining mark or format
// character, 2 for an East Asian wide or full-width one, 1 otherwise.
uint8_t codePointColumns(uint32_t code);

// display columns of a text: UTF-8 decoded, combining marks 0, East Asian wide 2, each invalid byte 1; on DOS limits one column per byte
uint16_t textColumns(TextView text);

enum TextCase : uint8_t { kCaseUpper, kCaseLower };

// `in` in upper or lower case into `out` (capacity bytes); every valid
// character is mapped, every invalid byte copied as it is. Returns the
// length written; `cut` tells that the result did not fit.
uint16_t convertCase(TextView in, TextCase which, char *out, uint16_t capacity, bool &cut);

// The same in place, for a bounded string.
template <uint16_t N> void convertCase(BoundedString<N> &s, TextCase which) {
    char converted[N];
    bool cut = false;
    uint16_t length = convertCase(s.view(), which, converted, N, cut);
    for (uint16_t i = 0; i < length; ++i)
        s.text[i] = converted[i];
    s.length = length;
    s.cut = s.cut || cut;
}

#endif
