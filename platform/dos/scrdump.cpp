// SCRDUMP.COM, a test helper: writes the text screen (80 columns by 25 rows
// of character and attribute bytes from segment B800h), then the cursor
// shape and the cursor position (row in the high byte) as two words, to the
// file named first on its command line. A second argument, four hex digits,
// is a cursor shape to set afterwards. Exit code 0, or the DOS error number.
#include <stdint.h>

#include "platform/dos/machine.h"

using namespace dos;

enum : uint16_t { kScreenBytes = 80 * 25 * 2, kVideoSegment = 0xB800 };

static uint8_t image[kScreenBytes + 4];
static char fileName[128];
static char shapeText[128];

// The arguments: the blank-separated words of the command tail.
static void takeArguments() {
    uint16_t psp = ownSegment();
    uint8_t count = peekByte(psp, 0x80);
    char *words[2] = {fileName, shapeText};
    uint16_t word = 0, n = 0;
    for (uint16_t i = 0; i < count && word < 2; ++i) {
        char c = static_cast<char>(peekByte(psp, static_cast<uint16_t>(0x81 + i)));
        if (c != ' ' && n < sizeof fileName - 1) {
            words[word][n++] = c;
        } else if (c == ' ' && n > 0) {
            words[word++][n] = '\0';
            n = 0;
        }
    }
    if (word < 2)
        words[word][n] = '\0';
}

static uint16_t hexValue(const char *text) {
    uint16_t value = 0;
    for (; *text; ++text) {
        char c = *text;
        uint16_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10;
        value = static_cast<uint16_t>(value << 4 | (digit & 0x0F));
    }
    return value;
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
    takeArguments();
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
    if (r.carry)
        quit(r.ax);
    if (shapeText[0] != '\0') {
        r = regs(0x0100, 0, hexValue(shapeText));
        int10(r);
    }
    quit(0);
}
