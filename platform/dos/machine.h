// Real-mode machine access for the DOS program: software interrupts with a
// register set, and byte and word access to other segments. The program is
// a .COM image, so CS, DS, ES and SS all hold the segment of its PSP and a
// near pointer is its offset in that segment.
#ifndef VESKO_PLATFORM_DOS_MACHINE_H
#define VESKO_PLATFORM_DOS_MACHINE_H

#include <stdint.h>

namespace dos {

// The registers an interrupt takes and gives back; `carry` is the carry
// flag after the call, `zero` the zero flag.
struct Regs {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry, zero;
};

static inline uint8_t high(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
static inline uint8_t low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
static inline uint16_t word(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); }

// The offset of a near object in the program's segment.
static inline uint16_t offsetOf(const void *p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// The compiled code keeps 32-bit values in EBP; 16-bit code that saves BP
// alone may still lose its high half, so each call keeps all of it.

// DOS. Every register stays as the call leaves it.
static inline void int21(Regs &r) {
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(r.carry),
                   "=@ccz"(r.zero)
                 :
                 : "memory");
}

// The video BIOS. Some BIOSes lose BP and DS in their scroll functions.
static inline void int10(Regs &r) {
    asm volatile("pushl %%ebp\n\tpushw %%ds\n\tint $0x10\n\tpopw %%ds\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(r.carry),
                   "=@ccz"(r.zero)
                 :
                 : "memory");
}

// The keyboard BIOS.
static inline void int16(Regs &r) {
    asm volatile("pushl %%ebp\n\tint $0x16\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(r.carry),
                   "=@ccz"(r.zero)
                 :
                 : "memory");
}

static inline Regs regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return Regs{ax, bx, cx, dx, 0, 0, false, false};
}

// Memory of another segment, through FS (nothing else uses it).
static inline uint8_t peekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

static inline uint16_t peekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peekByte(segment, offset) | peekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

// The segment of the program: its PSP, its code and its data.
static inline uint16_t ownSegment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

} // namespace dos

#endif
