#include "common/progress.h"

#include "common/screen.h"
#include "common/screen_parts.h"
#include "platform/platform.h"
#include "platform/utf8.h"

// Columns of one character for the cut below: at least one, so that a
// character the screen shows masked (as one "?") is never counted short.
static uint16_t cutColumns(TextView text, uint16_t at, uint8_t &length) {
    Utf8Char c = decodeUtf8(text, at);
    length = c.length;
    uint8_t columns = c.valid ? codePointColumns(c.code) : 1;
    return columns > 0 ? columns : 1;
}

static const char kCutMark[] = "...";

// The end of a progress text that is too tall for the screen: a line taller
// than the screen scrolls its first rows away, out of reach of the carriage
// return that goes back to write over it. The text keeps at most one row
// less than the screen has (a character too wide for a row's last column
// leaves that column empty, so a row counts one column short): its end, to
// be shown behind the cut mark. False when the whole text fits.
static bool progressCut(TextView text, TextView &end) {
    if (!kLongNames)
        return false; // a DOS path (79 characters) fits the screen in every text mode
    uint16_t rows = consoleScreenRows(), width = consoleScreenColumns();
    if (rows == 0 || width < 2)
        return false;
    uint32_t limit = static_cast<uint32_t>(rows > 2 ? rows - 1 : 1) * (width - 1u);
    // No character takes more columns than it has bytes: most paths are
    // settled without being decoded.
    if (text.length <= limit)
        return false;
    uint32_t total = 0;
    uint8_t length = 0;
    for (uint16_t at = 0; at < text.length; at = static_cast<uint16_t>(at + length))
        total += cutColumns(text, at, length);
    if (total <= limit || limit <= sizeof kCutMark)
        return false;
    uint32_t drop = total - (limit - (sizeof kCutMark - 1));
    uint16_t at = 0;
    for (uint32_t dropped = 0; dropped < drop && at < text.length; at = static_cast<uint16_t>(at + length))
        dropped += cutColumns(text, at, length);
    end = TextView{text.data + at, static_cast<uint16_t>(text.length - at), false};
    return true;
}

void conProgress(TextView text) {
    if (!consoleShowsProgress())
        return;
    ProgressLine &progress = attachedScreen->progress;
    TextView shown = text;
    progress.columns = 0;
    if (progressCut(text, shown)) {
        conText(kCutMark);
        progress.columns = sizeof kCutMark - 1;
    }
    conText(shown);
    conClearToEol();
    conChar('\r');
    progress.shown = true;
    progress.columns = static_cast<uint16_t>(progress.columns + lineColumns(shown));
    progress.covered = 0;
}
