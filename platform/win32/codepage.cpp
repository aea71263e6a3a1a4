#include "platform/win32/codepage.h"

#include <windows.h>

#include <stdio.h>

#include "platform/platform.h"
#include "platform/utf8.h"

static std::string heldBack;   // the start of a UTF-8 sequence the last write cut
static bool lineCounted;       // the current line has been counted already
static uint32_t linesWithMarks;
static unsigned markedCodePage;

unsigned reportCodePage() {
    UINT cp = GetConsoleOutputCP();
    return cp == CP_UTF8 ? 0 : cp;
}

// How many bytes at the end of `data` begin a UTF-8 sequence that the
// following bytes would finish.
static size_t cutTail(const char *data, size_t length) {
    size_t back = 0;
    while (back < length && back < 3 && (static_cast<unsigned char>(data[length - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == length)
        return 0;
    size_t need = utf8SequenceLength(static_cast<uint8_t>(data[length - 1 - back]));
    return need > back + 1 ? back + 1 : 0;
}

// The text of a piece that holds what the code page cannot: character by
// character, each one it cannot hold written as a '?' for every column it
// takes, so that the line keeps the columns the report counted for it. A
// mark of no width that cannot be held turns its base into '?' as well:
// dropped, it would leave the name of another file.
static void encodeMarked(unsigned cp, const std::wstring &text, std::string &out) {
    size_t baseAt = std::string::npos; // where the last character of width began
    uint8_t baseColumns = 0;
    bool baseMarked = false;
    for (size_t i = 0; i < text.size();) {
        int units = IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        uint32_t code = units == 2 ? 0x10000 + ((static_cast<uint32_t>(text[i]) - 0xD800) << 10) +
                                         (static_cast<uint32_t>(text[i + 1]) - 0xDC00)
                                   : text[i];
        char bytes[16];
        BOOL marked = FALSE;
        int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &text[i], units, bytes, sizeof bytes, "?", &marked);
        uint8_t columns = codePointColumns(code);
        i += static_cast<size_t>(units);
        if (n > 0 && !marked) {
            if (columns > 0) {
                baseAt = out.size();
                baseColumns = columns;
                baseMarked = false;
            }
            out.append(bytes, static_cast<size_t>(n));
        } else if (columns > 0) {
            baseAt = out.size();
            baseColumns = columns;
            baseMarked = true;
            out.append(columns, '?');
        } else if (!baseMarked) {
            if (baseAt == std::string::npos) {
                baseAt = out.size();
                baseColumns = 1;
            }
            out.resize(baseAt);
            out.append(baseColumns, '?');
            baseMarked = true;
        }
    }
}

// One piece of a line (no line end inside) in the code page; true when a
// character had to be written as '?'.
static bool encodePiece(unsigned cp, const char *data, size_t length, std::string &out) {
    if (length == 0)
        return false;
    int wide = MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(length), nullptr, 0);
    if (wide <= 0)
        return false;
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(length), &text[0], wide);
    BOOL marked = FALSE;
    int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, text.data(), wide, nullptr, 0, "?", &marked);
    if (n <= 0) {
        // Code pages that take neither the flag nor a default character
        // (the ISO 2022 and ISCII ones) convert as they can.
        n = WideCharToMultiByte(cp, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
        if (n <= 0)
            return false;
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n));
        WideCharToMultiByte(cp, 0, text.data(), wide, &out[at], n, nullptr, nullptr);
        return false;
    }
    if (marked) {
        encodeMarked(cp, text, out);
        return true;
    }
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, text.data(), wide, &out[at], n, "?", nullptr);
    return false;
}

void encodeReport(unsigned cp, const char *data, size_t length, std::string &out) {
    std::string text = heldBack;
    text.append(data, length);
    size_t keep = cutTail(text.data(), text.size());
    heldBack.assign(text, text.size() - keep, keep);
    text.resize(text.size() - keep);
    size_t start = 0;
    // A line ends in a line feed, a name of --null in a NUL.
    static const std::string ends("\n\0", 2);
    while (start <= text.size()) {
        size_t end = text.find_first_of(ends, start);
        size_t stop = end == std::string::npos ? text.size() : end;
        if (encodePiece(cp, text.data() + start, stop - start, out) && !lineCounted) {
            lineCounted = true;
            markedCodePage = cp;
            if (linesWithMarks < UINT32_MAX)
                ++linesWithMarks;
        }
        if (end == std::string::npos)
            break;
        out.push_back(text[end]);
        lineCounted = false;
        start = end + 1;
    }
}

void noteReportSubstitutions() {
    if (linesWithMarks == 0)
        return;
    char note[160];
    int n = snprintf(note, sizeof note, "%lu name%s in the report with ? for what code page %u cannot hold",
                     static_cast<unsigned long>(linesWithMarks), linesWithMarks == 1 ? "" : "s", markedCodePage);
    linesWithMarks = 0;
    if (n <= 0)
        return;
    consoleWrite(TextView{note, static_cast<uint16_t>(n < static_cast<int>(sizeof note) ? n : sizeof note - 1), false});
    consoleLineEnd();
}
