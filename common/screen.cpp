#include "common/screen.h"

#include "common/run_end.h"
#include "common/text.h"
#include "platform/platform.h"

static void check(IoStatus status) {
    if (status != kIoOk)
        ioFailure(status, "writing to the console");
}

// The run's part, attached at its start.
static ScreenState *screen;

void screenAttach(ScreenState &part) {
    screen = &part;
    screen->currentColour = kColourNormal;
}

bool conProgressStanding() { return screen->progressShown; }

void conClearProgress() {
    if (!screen->progressShown)
        return;
    screen->progressShown = false;
    check(consoleClearToEol());
}

void conFlush() { check(consoleFlushOutput()); }

void conDropProgress() {
    if (screen->progressShown)
        consoleClearToEol();
    screen->progressShown = false;
}

// Text written over the progress line: once it reaches past the progress
// text, nothing of that is left to clear.
static void cover(uint16_t columns) {
    if (!screen->progressShown)
        return;
    screen->coveredColumns = static_cast<uint16_t>(screen->coveredColumns + columns);
    if (screen->coveredColumns >= screen->progressColumns)
        screen->progressShown = false;
}

static void forgetLine() { screen->shownCount = 0; }

static void keep(TextView text) {
    for (uint16_t i = 0; i < text.length && screen->shownCount < sizeof screen->shownChars; ++i) {
        screen->shownChars[screen->shownCount] = text.data[i];
        screen->shownColours[screen->shownCount++] = screen->currentColour;
    }
}

void conClear() {
    screen->progressShown = false;
    forgetLine();
    check(consoleClearScreen());
}

void conColour(uint8_t colour) {
    screen->currentColour = colour;
    check(consoleSetColour(colour));
}

void conText(TextView text) {
    keep(text);
    check(consoleWrite(text));
    cover(lineColumns(text));
}

void conText(const char *literal) { conText(textOf(literal)); }

void conChar(char c) {
    if (c == '\r')
        forgetLine();
    else
        keep(TextView{&c, 1, false});
    check(consoleWriteChar(c));
    if (c != '\r')
        cover(1);
}

void conLineEnd() {
    conClearProgress();
    forgetLine();
    check(consoleLineEnd());
}

void conClearToEol() {
    screen->progressShown = false; // this clears it
    check(consoleClearToEol());
}

void conMoveCursor(uint16_t column, uint16_t row) {
    conClearProgress();
    forgetLine();
    check(consoleMoveCursor(column, row));
}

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
    TextView shown = text;
    screen->progressColumns = 0;
    if (progressCut(text, shown)) {
        conText(kCutMark);
        screen->progressColumns = sizeof kCutMark - 1;
    }
    conText(shown);
    conClearToEol();
    conChar('\r');
    screen->progressShown = true;
    screen->progressColumns = static_cast<uint16_t>(screen->progressColumns + lineColumns(shown));
    screen->coveredColumns = 0;
}

void conBlanks(uint16_t count) {
    while (count-- > 0)
        conChar(' ');
}

// Back from a stop: the shell may have written on the screen meanwhile, so
// the question is written again on the cursor's line (over itself if
// nothing came).
static void showAgain(const char *promptLine) {
    check(consoleWriteChar('\r'));
    check(consoleClearToEol());
    if (promptLine != nullptr) {
        conText(promptLine);
        conLineEnd();
        return;
    }
    uint8_t colour = screen->currentColour;
    uint16_t count = screen->shownCount;
    for (uint16_t i = 0; i < count; ++i) {
        if (screen->shownColours[i] != screen->currentColour)
            conColour(screen->shownColours[i]);
        check(consoleWrite(TextView{&screen->shownChars[i], 1, false}));
    }
    if (screen->currentColour != colour)
        conColour(colour);
}

static const char kReadKeyPlace[] = "reading a key (a question needs a person at a terminal)";

uint8_t conReadKey(const char *promptLine, bool &resumed) {
    conClearProgress(); // a question shorter than the path must not wait beside its rest
    uint8_t key = 0;
    for (;;) {
        IoStatus status = consoleReadKey(key);
        if (status == kIoOk)
            return key;
        if (status != kIoResumed)
            ioFailure(status, kReadKeyPlace);
        resumed = true;
        showAgain(promptLine);
    }
}

uint8_t conReadKey(const char *promptLine) {
    bool resumed = false;
    return conReadKey(promptLine, resumed);
}

uint8_t conTakeKey() {
    uint8_t key = 0;
    IoStatus status;
    do
        status = consoleReadKey(key);
    while (status == kIoResumed);
    if (status != kIoOk)
        ioFailure(status, kReadKeyPlace);
    return key;
}

uint8_t conReadAnswer() { return static_cast<uint8_t>(upperAscii(static_cast<char>(conReadKey()))); }
