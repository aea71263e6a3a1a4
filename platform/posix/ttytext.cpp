#include "platform/posix/ttytext.h"

#include "platform/screenchars.h"
#include "platform/utf8.h"

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0.
static size_t utf8Length(const uint8_t *p, size_t left) {
    uint8_t c = p[0];
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || n > left)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] > 0x8F))
        return 0; // overlong forms, surrogates, beyond U+10FFFF
    return n;
}

std::string ttySafeText(const char *data, size_t length, bool keepLineEnds) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(data);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        size_t n = utf8Length(p + i, length - i);
        // A line end is CR LF; a pair may be split between two writes.
        bool lineEnd = keepLineEnds && ((p[i] == '\r' && (i + 1 == length || p[i + 1] == '\n')) ||
                                        (p[i] == '\n' && (i == 0 || p[i - 1] == '\r')));
        uint32_t code = n <= 1 ? p[i] : p[i] & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            code = code << 6 | (p[i + k] & 0x3F);
        bool control = n != 0 && isScreenControl(code);
        if (n == 0 || (control && !lineEnd)) {
            out += '?';
            i += n == 0 ? 1 : n;
        } else {
            out.append(data + i, n);
            i += n;
        }
    }
    return out;
}

unsigned ttyColumnsCompleted(uint8_t c) {
    static char sequence[4];
    static uint8_t have, want;
    if ((c & 0xC0) == 0x80) {
        if (have == 0 || have >= want)
            return 0;
        sequence[have++] = static_cast<char>(c);
        if (have < want)
            return 0;
        Utf8Char ch = decodeUtf8(TextView{sequence, have, false}, 0);
        have = 0;
        return ch.valid ? codePointColumns(ch.code) : want;
    }
    have = 0;
    if (c < 0xC0)
        return 1;
    want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    sequence[have++] = static_cast<char>(c);
    return 0;
}
