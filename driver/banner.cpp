#include "driver/driver.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

static uint16_t savedCursorShape;
enum : uint16_t { kHiddenCursor = 0x2807 };

void hideCursor() {
    savedCursorShape = consoleCursorShape();
    consoleSetCursorShape(kHiddenCursor);
}

// Called from the exit routine: a failure here must not start another end.
void restoreCursor() { consoleSetCursorShape(savedCursorShape); }

void showBanner() {
    static Text value;
    conLineEnd();
    conColour(kColourYellow);
    conText("VESKO  ");
    conColour(kColourWhite);
    conText("Ver. ");
    conText("3.1");
    conLineEnd();
    conColour(kColourNormal);
    platformGetEnv("VESKO", value);
    toUpperAscii(value);
    if (!value.empty()) {
        conText("Env. Variable = ");
        conText(value.view());
    } else {
        conText("Env. Variable Not Set");
    }
    conLineEnd();
}
