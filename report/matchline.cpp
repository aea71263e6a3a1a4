/*
 * Turns one match into one line of text and leaves the writing to its caller. buildMatchLine
 * empties the buffer, puts a tag in front when the run looks for compressed files, then takes one
 * of two paths: directory and name joined, or the full line of aligned columns. The static helpers
 * share nothing but the line and append to it from left to right, so the order of the calls is the
 * order of the columns.
 */
#include "report/matchline.h"

#include "common/text.h"

static void appendBlanks(MatchLineText &line, uint16_t count) {
    while (count-- > 0)
        line.append(' ');
}

static void appendRightAligned(MatchLineText &line, TextView text, uint16_t width) {
    appendBlanks(line, padWidth(text.length, width));
    line.append(text);
}

// A name is aligned by the columns it takes on the screen, not by its bytes.
static void appendNameField(MatchLineText &line, TextView name) {
    appendBlanks(line, padWidth(textColumns(name), 12));
    line.append(name);
}

// The size right-aligned in 8 columns, a blank, the four attribute letters
// (or blanks) between blanks.
static void appendSizeAttr(MatchLineText &line, const DirEntry &entry, bool upperCase) {
    appendRightAligned(line, decimalText(entry.size).view(), 8);
    static const uint8_t bits[4] = {kAttrReadOnly, kAttrHidden, kAttrSystem, kAttrArchive};
    static const char upper[4] = {'R', 'H', 'S', 'A'};
    line.append(' ');
    for (uint16_t i = 0; i < 4; ++i)
        line.append((entry.attr & bits[i]) ? (upperCase ? upper[i] : lowerAscii(upper[i])) : ' ');
    line.append(' ');
}

// The date, a blank, the hour and the minutes.
static void appendDateTime(MatchLineText &line, const FileDateTime &dateTime) {
    line.append(twoDigitText(dateTime.month).view());
    line.append('/');
    line.append(twoDigitText(dateTime.day).view());
    line.append('/');
    appendRightAligned(line, decimalText(dateTime.year).view(), 4);
    line.append(' ');
    // The hour is padded with blanks, not with a zero: hour 9 takes four blanks and one digit.
    appendRightAligned(line, decimalText(dateTime.hour).view(), 5);
    line.append(':');
    line.append(twoDigitText(dateTime.min).view());
}

static void appendFullLine(MatchLineText &line, const Match &match, bool upperCase) {
    appendNameField(line, match.shownName);
    line.append(' ');
    // Both branches take 14 columns for a size of up to 8 digits (marker 3 + 5 + 6, size and
    // letters 8 + 1 + 4 + 1), so the dates line up.
    if (match.entry->attr & kAttrDirectory)
        line.append(upperCase ? "   <DIR>      " : "   <dir>      ");
    else
        appendSizeAttr(line, *match.entry, upperCase);
    appendDateTime(line, match.when);
    appendBlanks(line, 2);
    line.append(textFirst(match.shownDir, kPathCapacity));
}

void buildMatchLine(MatchLineText &line, const Match &match, const RunOptions &options) {
    line.clear();
    if (options.compressedOnly)
        line.append(match.compression == kCompressionPkLite ? "(PK-Lite) " : "(LZ-Exe)  ");
    if (options.namesOnly) {
        // The walk keeps shownDir ending in a backslash, so the name can follow it directly.
        line.append(match.shownDir);
        line.append(match.shownName);
    } else {
        appendFullLine(line, match, options.upperCase);
    }
}
