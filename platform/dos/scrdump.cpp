// SCRDUMP.COM, a test helper: writes the text screen (80 columns by 25 rows
// of character and attribute bytes from segment B800h), then the cursor
// shape and the cursor position (row in the high byte) as two words, to the
// file named on its command line. Exit code 0, or the DOS error number.
#include <stdint.h>

#include "platform/dos/machine.h"

using namespace dos;

enum : uint16_t { kScreenBytes = 80 * 25 * 2, kVideoSegment = 0xB800 };

static uint8_t image[kScreenBytes + 4];
static char fileName[128];

static void takeFileName() {
    uint16_t psp = ownSegment();
    uint8_t count = peekByte(psp, 0x80);
    uint16_t n = 0;
    for (uint16_t i = 0; i < count && n < sizeof fileName - 1; ++i) {
        char c = static_cast<char>(peekByte(psp, static_cast<uint16_t>(0x81 + i)));
        if (c != ' ')
            fileName[n++] = c;
    }
    fileName[n] = '\0';
}

static void takeScreen() {
    for (uint16_t i = 0; i < kScreenBytes; ++i)
        image[i] = peekByte(kVideoSegment, i);
    Regs r = regs(0x0300, word(peekByte(0x40, 0x62), 0));
    int10(r);
    image[kScreenBytes] = low(r.cx);
    image[kScreenBytes + 1] = high(r.cx);
    image[kScreenBytes + 2] = low(r.dx);
    image[kScreenBytes + 3] = high(r.dx);
}

[[noreturn]] static void quit(uint16_t code) {
    Regs r = regs(static_cast<uint16_t>(0x4C00 | (code & 0xFF)));
    int21(r);
    for (;;) {
    }
}

extern "C" [[noreturn]] void dosStart() {
    takeFileName();
    takeScreen();
    Regs r = regs(0x3C00, 0, 0, offsetOf(fileName));
    int21(r);
    if (r.carry)
        quit(r.ax);
    uint16_t handle = r.ax;
    r = regs(0x4000, handle, sizeof image, offsetOf(image));
    int21(r);
    if (r.carry)
        quit(r.ax);
    r = regs(0x3E00, handle);
    int21(r);
    quit(r.carry ? r.ax : 0);
}
