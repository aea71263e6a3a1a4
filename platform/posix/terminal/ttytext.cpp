#include "platform/posix/terminal/ttytext.h"

#include "platform/screenchars.h"
#include "platform/utf8.h"

std::string ttySafeText(const char *data, size_t length, bool keepLineEnds) {
    std::string out(length, '\0');
    out.resize(maskForScreen(data, static_cast<uint32_t>(length), keepLineEnds, &out[0]));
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
    want = utf8SequenceLength(c);
    if (want == 1)
        return 1;
    sequence[have++] = static_cast<char>(c);
    return 0;
}
