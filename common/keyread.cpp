#include "common/keyread.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/screen_parts.h"
#include "common/text.h"
#include "platform/platform.h"

// Back from a stop: the shell may have written on the screen meanwhile, so
// the question is written again on the cursor's line (over itself if
// nothing came).
static void showAgain(const char *promptLine) {
    checkConsole(consoleWriteChar('\r'));
    checkConsole(consoleClearToEol());
    if (promptLine != nullptr) {
        conText(promptLine);
        conLineEnd();
        return;
    }
    const ShownLine &line = attachedScreen->line;
    uint8_t colour = attachedScreen->colour;
    uint16_t count = line.count;
    for (uint16_t i = 0; i < count; ++i) {
        if (line.colours[i] != attachedScreen->colour)
            conColour(line.colours[i]);
        checkConsole(consoleWrite(TextView{&line.chars[i], 1, false}));
    }
    if (attachedScreen->colour != colour)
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
