#include "platform/posix/ttytext.h"

#include "platform/screenchars.h"
#include "platform/utf8.h"

std::string ttySafeText(const char *data, size_t length, bool keepLineEnds) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        // A character takes 4 bytes at most: the rest of a long write is
        // never looked at for this one.
        size_t left = length - i;
        Utf8Char c = decodeUtf8(TextView{data + i, static_cast<uint16_t>(left < 4 ? left : 4), false}, 0);
        // A line end is CR LF; a pair may be split between two writes.
        bool lineEnd = keepLineEnds && ((data[i] == '\r' && (i + 1 == length || data[i + 1] == '\n')) ||
                                        (data[i] == '\n' && (i == 0 || data[i - 1] == '\r')));
        if (!c.valid || (isScreenControl(c.code) && !lineEnd))
            out += '?';
        else
            out.append(data + i, c.length);
        i += c.length;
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
