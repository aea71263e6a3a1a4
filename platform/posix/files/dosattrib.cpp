// The user.DOSATTRIB value: a NUL-terminated hexadecimal text ("0x20"),
// padded to an even length, optionally followed by a little-endian record:
// a 16-bit version, the version again as the record's level, then the
// record. Version 1 starts with the attribute word; versions 2 to 5 start
// with a word of valid-field flags (bit 0: the attribute is valid) and then
// the attribute word. Older writers stop after the text; newer ones may
// leave the text empty.
#include "platform/posix/files/dosattrib.h"

const char kDosAttribName[] = "user.DOSATTRIB";

// The bits this byte stands for on a file: read-only, hidden, system, archive.
enum : uint32_t { kDosBits = 0x27 };

static int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text part: its length up to the NUL (or the whole value).
static size_t textLength(const uint8_t *value, size_t length) {
    size_t n = 0;
    while (n < length && value[n] != 0)
        ++n;
    return n;
}

// "0x" and 1 to 8 hex digits, nothing else.
static bool hexText(const uint8_t *text, size_t length, uint32_t &number) {
    if (length < 3 || length > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    number = 0;
    for (size_t i = 2; i < length; ++i) {
        int d = hexDigit(text[i]);
        if (d < 0)
            return false;
        number = number * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

static bool readWord16(const uint8_t *value, size_t length, size_t at, uint32_t &out) {
    if (at > length || length - at < 2)
        return false;
    out = static_cast<uint32_t>(value[at]) | static_cast<uint32_t>(value[at + 1]) << 8;
    return true;
}

static bool readWord32(const uint8_t *value, size_t length, size_t at, uint32_t &out) {
    if (at > length || length - at < 4)
        return false;
    out = 0;
    for (int i = 3; i >= 0; --i)
        out = out << 8 | value[at + static_cast<size_t>(i)];
    return true;
}

// Where the record keeps the attribute word, if the record is readable.
// The level follows the version as a 16-bit word with the record aligned to
// 4 bytes, or, as some writers put it, as a 32-bit word right behind it.
static bool recordAttrOffset(const uint8_t *value, size_t length, size_t &at) {
    size_t text = textLength(value, length);
    if (text == length)
        return false; // no NUL: no record behind the text
    size_t start = (text + 2) & ~static_cast<size_t>(1);
    uint32_t version = 0, level = 0;
    if (!readWord16(value, length, start, version) || version < 1 || version > 5)
        return false;
    size_t body;
    if (readWord16(value, length, start + 2, level) && level == version)
        body = (start + 4 + 3) & ~static_cast<size_t>(3);
    else if (readWord32(value, length, start + 2, level) && level == version)
        body = start + 6;
    else
        return false;
    if (version == 1) {
        at = body;
    } else {
        uint32_t valid = 0;
        if (!readWord32(value, length, body, valid) || (valid & 1) == 0)
            return false;
        at = body + 4;
    }
    uint32_t attr = 0;
    return readWord32(value, length, at, attr);
}

bool parseDosAttrib(const uint8_t *value, size_t length, uint8_t &attr) {
    uint32_t number = 0;
    if (hexText(value, textLength(value, length), number)) {
        attr = static_cast<uint8_t>(number & 0xFF);
        return true;
    }
    size_t at = 0;
    if (!recordAttrOffset(value, length, at))
        return false;
    readWord32(value, length, at, number);
    attr = static_cast<uint8_t>(number & 0xFF);
    return true;
}

// Writes the number back into the text's digits, zero-padded to their count.
static bool rewriteText(uint8_t *text, size_t length, uint32_t number) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = length; i > 2; --i) {
        text[i - 1] = static_cast<uint8_t>(digits[number & 0xF]);
        number >>= 4;
    }
    return number == 0;
}

static uint32_t withDosBits(uint32_t old, uint8_t attr) { return (old & ~kDosBits) | (attr & kDosBits); }

bool rewriteDosAttrib(uint8_t *value, size_t length, uint8_t attr) {
    size_t text = textLength(value, length);
    uint32_t number = 0;
    bool hasText = hexText(value, text, number);
    uint32_t newNumber = withDosBits(number, attr);
    if (hasText) {
        // Check that the digits can hold it before touching anything.
        uint32_t room = text - 2 >= 8 ? 0xFFFFFFFFu : (1u << (4 * (text - 2))) - 1;
        if (newNumber > room)
            return false;
    }
    size_t at = 0;
    bool hasRecord = recordAttrOffset(value, length, at);
    if (!hasText && !hasRecord)
        return false;
    if (hasText)
        rewriteText(value, text, newNumber);
    if (hasRecord) {
        uint32_t word = 0;
        readWord32(value, length, at, word);
        word = withDosBits(word, attr);
        for (size_t i = 0; i < 4; ++i)
            value[at + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    return true;
}
