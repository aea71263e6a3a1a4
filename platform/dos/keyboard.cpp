// The keyboard of the real-mode program, through the keyboard BIOS (int 16h).
#include "platform/platform.h"
#include "platform/dos/machine.h"

using namespace dos;

static uint8_t pendingScanCode;
static bool scanCodePending;

bool consoleKeyWaiting() {
    if (scanCodePending)
        return true;
    Regs r = regs(0x0100);
    int16(r);
    return !r.zero;
}

IoStatus consoleReadKey(uint8_t &key) {
    if (scanCodePending) {
        scanCodePending = false;
        key = pendingScanCode;
        return kIoOk;
    }
    Regs r = regs(0x0000);
    int16(r);
    key = low(r.ax);
    // Function and cursor keys come with 0, or E0h on enhanced keyboards.
    bool extended = key == 0 || (key == 0xE0 && high(r.ax) != 0);
    if (extended) {
        key = 0;
        pendingScanCode = high(r.ax);
        scanCodePending = true;
    }
    return kIoOk;
}
