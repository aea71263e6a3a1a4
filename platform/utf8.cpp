/*
 * Decodes and encodes UTF-8, maps letter case and counts display columns. Everything that walks a
 * text steps by the length decodeUtf8 reports, which is at least 1 even for a malformed byte, so
 * each walk ends. Case and width come from binary searches in sorted tables, with ASCII answered
 * before them. Where kLongNames is off, column counts and case conversion treat each byte as a
 * character.
 */
#include "platform/utf8.h"
#include "platform/screenchars.h"

#include "platform/text.h"

namespace {

// Code points first..first+span (every `step`-th) map to code + delta.
struct CaseRun {
    uint32_t first;
    uint16_t span;
    // Used as a divisor, so it must not be 0.
    uint8_t step;
    int32_t delta;
};

struct CodeRange {
    uint32_t first, last;
};

#include "platform/utf8_tables.inc"

// The runs must be sorted by `first` and not overlap, as only the last one starting at or before
// the code is tried. With first 0x100, span 0x2E, step 2 and delta 1, 0x102 maps to 0x103, while
// 0x103 is off the step and maps to itself.
template <size_t N> uint32_t mapped(const CaseRun (&runs)[N], uint32_t code) {
    size_t low = 0, high = N;
    while (low < high) { // the last run that starts at or before the code
        size_t mid = (low + high) / 2;
        if (runs[mid].first <= code)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return code;
    const CaseRun &r = runs[low - 1];
    uint32_t offset = code - r.first;
    if (offset > r.span || offset % r.step != 0)
        return code;
    return static_cast<uint32_t>(static_cast<int32_t>(code) + r.delta);
}

template <size_t N> bool inRanges(const CodeRange (&ranges)[N], uint32_t code) {
    size_t low = 0, high = N;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (ranges[mid].last < code)
            low = mid + 1;
        else
            high = mid;
    }
    // `low` is now the first range that ends at or after the code; the code is inside only if that
    // range has also begun.
    return low < N && ranges[low].first <= code;
}

// The sum of a weight over the characters of a text (an invalid byte is a
// character of its own).
template <typename Weight> uint16_t sumOverCharacters(TextView text, Weight weight) {
    uint16_t sum = 0;
    for (uint16_t at = 0; at < text.length;) {
        Utf8Char c = decodeUtf8(text, at);
        sum = static_cast<uint16_t>(sum + weight(c));
        at = static_cast<uint16_t>(at + c.length);
    }
    return sum;
}

bool continuation(TextView text, uint16_t at) {
    return at < text.length && (static_cast<uint8_t>(text.data[at]) & 0xC0) == 0x80;
}

} // namespace

Utf8Char decodeUtf8(TextView text, uint16_t at) {
    uint8_t lead = static_cast<uint8_t>(text.data[at]);
    Utf8Char bad{lead, 1, false};
    if (lead < 0x80)
        return Utf8Char{lead, 1, true};
    if (lead < 0xC2 || lead > 0xF4)
        return bad;
    uint8_t length = utf8SequenceLength(lead);
    // For the bytes E2 82 AC the length is 3 and the mask 0x0F, leaving 2; the two continuation
    // bytes make it 0x82, then 0x20AC.
    uint32_t code = lead & (0x7F >> length); // the bits after the length's
    uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    for (uint8_t i = 1; i < length; ++i) {
        // The bounds check in continuation also catches a sequence cut short by the end of the
        // text.
        if (!continuation(text, static_cast<uint16_t>(at + i)))
            return bad;
        code = code << 6 | (static_cast<uint8_t>(text.data[at + i]) & 0x3F);
    }
    // `least` refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return bad;
    return Utf8Char{code, length, true};
}

// `out` needs room for 4 bytes, and the code is not checked for surrogates or the upper limit. The
// bytes are filled from the last to the first: 0xE9 puts 0xA9 in out[1], leaving 3, which makes
// out[0] 0xC3.
uint8_t encodeUtf8(uint32_t code, char *out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    uint8_t length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    static const uint8_t leads[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (uint8_t i = static_cast<uint8_t>(length - 1); i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    out[0] = static_cast<char>(leads[length] | code);
    return length;
}

bool isValidUtf8(TextView text) {
    for (uint16_t at = 0; at < text.length;) {
        Utf8Char c = decodeUtf8(text, at);
        if (!c.valid)
            return false;
        at = static_cast<uint16_t>(at + c.length);
    }
    return true;
}

uint32_t upperCodePoint(uint32_t code) {
    if (code < 0x80)
        return static_cast<uint8_t>(upperAscii(static_cast<char>(code)));
    return mapped(kUpperRuns, code);
}

uint32_t lowerCodePoint(uint32_t code) {
    if (code < 0x80)
        return static_cast<uint8_t>(lowerAscii(static_cast<char>(code)));
    return mapped(kLowerRuns, code);
}

uint32_t foldCodePoint(uint32_t code) {
    if (code < 0x80)
        return static_cast<uint8_t>(lowerAscii(static_cast<char>(code)));
    return mapped(kFoldRuns, code);
}

uint16_t nameUnits(TextView name) {
    if (!kNameUnitsUtf16)
        return name.length;
    return sumOverCharacters(name, [](Utf8Char c) { return c.valid && c.code > 0xFFFF ? 2 : 1; });
}

uint8_t codePointColumns(uint32_t code) {
    if (code < 0x300) // Latin: no combining or wide character before U+0300
        return 1;
    // Asked before the zero-width table, so that a control shown as a character gets its column
    // even if that table lists it.
    if (isScreenControl(code)) // shown as "?" on the screen, one column
        return 1;
    if (inRanges(kZeroWidth, code))
        return 0;
    return inRanges(kWide, code) ? 2 : 1;
}

uint16_t textColumns(TextView text) {
    if (!kLongNames)
        return text.length;
    return sumOverCharacters(text, [](Utf8Char c) { return c.valid ? codePointColumns(c.code) : 1; });
}

uint16_t convertCase(TextView in, TextCase which, char *out, uint16_t capacity, bool &cut) {
    uint16_t length = 0;
    cut = false;
    for (uint16_t at = 0; at < in.length;) {
        Utf8Char c = decodeUtf8(in, at);
        char bytes[4];
        uint8_t n;
        if (!c.valid || !kLongNames) {
            bytes[0] = which == kCaseUpper ? upperAscii(in.data[at]) : lowerAscii(in.data[at]);
            n = 1;
            // Without long names the decoder may still have seen a valid sequence; stepping by its
            // length would skip bytes.
            c.length = 1;
        } else {
            n = encodeUtf8(which == kCaseUpper ? upperCodePoint(c.code) : lowerCodePoint(c.code), bytes);
        }
        // Stops before a character that does not fit whole, so the output never ends inside a
        // sequence: with 4 of 5 bytes used, a two-byte character is left out.
        if (length + n > capacity) {
            cut = true;
            break;
        }
        for (uint8_t i = 0; i < n; ++i)
            out[length++] = bytes[i];
        at = static_cast<uint16_t>(at + c.length);
    }
    return length;
}
