// LEAVE.COM, a test helper: stays resident so that the program run next
// gets exactly N paragraphs of memory for itself, N (decimal) the first
// word of its command line. What it leaves free, as the one block at the top
// of memory, is N paragraphs, the program's copy of the environment (as
// large as this helper's own, for a program whose path is as long) and the
// two block headers of those. Exit code 0 (resident), or 1 when N is not a
// number or more than the memory there is.
#include <stdint.h>

#include "platform/dos/machine.h"

using namespace dos;

enum : uint16_t { kPspParagraphs = 16, kHeaderParagraphs = 1 };

[[noreturn]] static void quit(uint16_t ax, uint16_t dx = 0) {
    Regs r = regs(ax, 0, 0, dx);
    int21(r);
    for (;;) {
    }
}

// The first word of the command tail as a decimal number; false when it
// is none.
static bool wanted(uint16_t psp, uint32_t &value) {
    uint8_t count = peekByte(psp, 0x80);
    uint16_t i = 0;
    while (i < count && peekByte(psp, static_cast<uint16_t>(0x81 + i)) == ' ')
        ++i;
    bool digits = false;
    value = 0;
    for (; i < count; ++i) {
        uint8_t c = peekByte(psp, static_cast<uint16_t>(0x81 + i));
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        digits = true;
        if (value > 0xFFFF)
            return false;
    }
    return digits;
}

extern "C" [[noreturn]] void dosStart() {
    uint16_t psp = ownSegment();
    uint32_t program;
    if (!wanted(psp, program))
        quit(0x4C01);
    // This program's block reaches the top of memory; its environment's
    // block header, one paragraph below the environment, holds its size.
    uint32_t block = static_cast<uint16_t>(peekWord(psp, 2) - psp);
    uint16_t environment = peekWord(psp, 0x2C);
    uint32_t copy = environment != 0 ? peekWord(static_cast<uint16_t>(environment - 1), 3) : 0;
    uint32_t free = program + kHeaderParagraphs + copy + kHeaderParagraphs;
    if (free + kPspParagraphs > block)
        quit(0x4C01);
    // Keeps its own block short of the top by what is to be free; the
    // freed rest gets one block header of its own.
    quit(0x3100, static_cast<uint16_t>(block - free));
}
