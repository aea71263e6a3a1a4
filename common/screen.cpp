#include "common/screen.h"

#include "common/run_end.h"
#include "common/text.h"
#include "platform/platform.h"

static void check(IoStatus status) {
    if (status != kIoOk)
        ioFailure(status, "writing to the console");
}

void conClear() { check(consoleClearScreen()); }
void conColour(uint8_t colour) { check(consoleSetColour(colour)); }
void conText(TextView text) { check(consoleWrite(text)); }
void conText(const char *literal) { conText(textOf(literal)); }
void conChar(char c) { check(consoleWriteChar(c)); }
void conLineEnd() { check(consoleLineEnd()); }
void conClearToEol() { check(consoleClearToEol()); }
void conMoveCursor(uint16_t column, uint16_t row) { check(consoleMoveCursor(column, row)); }

void conBlanks(uint16_t count) {
    while (count-- > 0)
        conChar(' ');
}

uint8_t conReadKey() {
    uint8_t key = 0;
    IoStatus status = consoleReadKey(key);
    if (status != kIoOk)
        ioFailure(status, "reading a key (a question needs a person at a terminal)");
    return key;
}

uint8_t conReadAnswer() { return static_cast<uint8_t>(upperAscii(static_cast<char>(conReadKey()))); }
