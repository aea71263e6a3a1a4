#include "platform/screenchars.h"

#include "platform/utf8.h"

uint32_t rowsOfLine(TextView line, uint32_t width) {
    // Under the DOS limits every byte is a character of one column: the rows
    // then fill one after another, each wrapping when it is full.
    if (!kLongNames)
        return line.length == 0 || width == 0 ? 1 : (line.length + width - 1) / width;
    uint32_t rows = 1, column = 0;
    for (uint16_t at = 0; at < line.length;) {
        Utf8Char c = decodeUtf8(line, at);
        bool wrapped;
        column = columnAfter(column, c.valid ? codePointColumns(c.code) : 1, width, wrapped);
        rows += wrapped;
        at = static_cast<uint16_t>(at + c.length);
    }
    return rows;
}

uint32_t maskForScreen(const char *data, uint32_t length, bool keepLineEnds, char *out) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < length;) {
        // A character takes 4 bytes at most: the rest of a long write is
        // never looked at for this one.
        uint32_t left = length - i;
        Utf8Char c = decodeUtf8(TextView{data + i, static_cast<uint16_t>(left < 4 ? left : 4), false}, 0);
        // A line end is CR LF; a pair may be split between two writes.
        bool lineEnd = keepLineEnds && ((data[i] == '\r' && (i + 1 == length || data[i + 1] == '\n')) ||
                                        (data[i] == '\n' && (i == 0 || data[i - 1] == '\r')));
        if (!c.valid || (isScreenControl(c.code) && !lineEnd))
            out[kept++] = '?';
        else
            for (uint8_t k = 0; k < c.length; ++k)
                out[kept++] = data[i + k];
        i += c.length;
    }
    return kept;
}
