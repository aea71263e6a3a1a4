/*
 * One shared byte holds the pending exit code; zero means none, so askEnd(0) asks nothing.
 */
#include "platform/endask.h"

static uint8_t asked;

void askEnd(uint8_t code) {
    if (asked == 0)
        asked = code;
}

bool endIsAsked() { return asked != 0; }

uint8_t takeEndAsked() {
    uint8_t code = asked;
    asked = 0;
    return code;
}
