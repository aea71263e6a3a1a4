#include "common/screen.h"

#include "common/run_end.h"
#include "common/screen_parts.h"
#include "platform/platform.h"

void checkConsole(IoStatus status) {
    if (status != kIoOk)
        ioFailure(status, "writing to the console");
}

ScreenState *attachedScreen;

void screenAttach(ScreenState &part) {
    attachedScreen = &part;
    attachedScreen->colour = kColourNormal;
}

bool conProgressStanding() { return attachedScreen->progress.shown; }

void conClearProgress() {
    if (!attachedScreen->progress.shown)
        return;
    attachedScreen->progress.shown = false;
    checkConsole(consoleClearToEol());
}

void conClearProgressQuietly() {
    if (attachedScreen->progress.shown)
        consoleClearToEol();
    attachedScreen->progress.shown = false;
}

void conFlush() { checkConsole(consoleFlushOutput()); }

// Text of `columns` written over the progress line: once it reaches past
// the progress text, nothing of that is left to clear.
static void cover(uint16_t columns) {
    ProgressLine &progress = attachedScreen->progress;
    if (!progress.shown)
        return;
    progress.covered = static_cast<uint16_t>(progress.covered + columns);
    if (progress.covered >= progress.columns)
        progress.shown = false;
}

// The cursor's line as written, for a question shown again after a stop
// (conReadKey).
static void forgetLine() { attachedScreen->line.count = 0; }

static void keep(TextView text) {
    ShownLine &line = attachedScreen->line;
    for (uint16_t i = 0; i < text.length && line.count < sizeof line.chars; ++i) {
        line.chars[line.count] = text.data[i];
        line.colours[line.count++] = attachedScreen->colour;
    }
}

void conClear() {
    attachedScreen->progress.shown = false;
    forgetLine();
    checkConsole(consoleClearScreen());
}

void conColour(uint8_t colour) {
    attachedScreen->colour = colour;
    checkConsole(consoleSetColour(colour));
}

void conText(TextView text) {
    keep(text);
    checkConsole(consoleWrite(text));
    cover(lineColumns(text));
}

void conText(const char *literal) { conText(textOf(literal)); }

void conChar(char c) {
    if (c == '\r')
        forgetLine();
    else
        keep(TextView{&c, 1, false});
    checkConsole(consoleWriteChar(c));
    if (c != '\r')
        cover(1);
}

void conLineEnd() {
    conClearProgress();
    forgetLine();
    checkConsole(consoleLineEnd());
}

void conClearToEol() {
    attachedScreen->progress.shown = false; // this clears it
    checkConsole(consoleClearToEol());
}

void conMoveCursor(uint16_t column, uint16_t row) {
    conClearProgress();
    forgetLine();
    checkConsole(consoleMoveCursor(column, row));
}

void conBlanks(uint16_t count) {
    while (count-- > 0)
        conChar(' ');
}
