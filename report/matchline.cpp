#include "report/actions.h"

#include "common/state.h"
#include "common/text.h"

static void writeRightAligned(ReportStream &stream, TextView text, uint16_t width) {
    reportBlanks(stream, padWidth(text.length, width));
    reportText(stream, text);
}

// A name is aligned by the columns it takes on the screen, not by its bytes.
static void writeNameField(ReportStream &stream, TextView name) {
    reportBlanks(stream, padWidth(textColumns(name), 12));
    reportText(stream, name);
}

// The size field, right-aligned in 8 columns, written to the report stream;
// adds the size to foundBytes; fills the five attribute characters.
static void formatSizeAttr(const DirEntry &entry, BoundedString<5> &attrText) {
    attrText.assign("     ");
    writeRightAligned(reportStream, decimalText(entry.size).view(), 8);
    addBytes(runTotals.foundBytes, entry.size);
    static const uint8_t bits[4] = {kAttrReadOnly, kAttrHidden, kAttrSystem, kAttrArchive};
    static const char upper[4] = {'R', 'H', 'S', 'A'};
    for (uint16_t i = 0; i < 4; ++i)
        if (entry.attr & bits[i])
            attrText.text[i + 1] = runOptions.upperCase ? upper[i] : lowerAscii(upper[i]);
}

// The date, a blank, the hour and the minutes: writes to the report stream.
static void writeDateTime(const FileDateTime &dateTime) {
    ReportStream &out = reportStream;
    reportText(out, twoDigitText(dateTime.month).view());
    reportChar(out, '/');
    reportText(out, twoDigitText(dateTime.day).view());
    reportChar(out, '/');
    writeRightAligned(out, decimalText(dateTime.year).view(), 4);
    reportChar(out, ' ');
    writeRightAligned(out, decimalText(dateTime.hour).view(), 5);
    reportChar(out, ':');
    reportText(out, twoDigitText(dateTime.min).view());
}

void writeMatchLine(ReportStream &stream, TextView dirPath, const FileDateTime &dateTime, const DirEntry &entry) {
    dirPath = textFirst(dirPath, kPathCapacity);
    writeNameField(stream, entry.name.view());
    reportChar(stream, ' ');
    if (entry.attr & kAttrDirectory) {
        reportText(stream, runOptions.upperCase ? "   <DIR>      " : "   <dir>      ");
    } else {
        static BoundedString<5> attrText;
        formatSizeAttr(entry, attrText);
        reportText(stream, attrText.view());
        reportChar(stream, ' ');
    }
    writeDateTime(dateTime);
    reportBlanks(stream, 2);
    reportText(stream, dirPath);
    reportLineEnd(stream);
}
