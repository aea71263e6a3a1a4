// The key decoder: bytes from a terminal into the key codes of a PC
// keyboard (an extended key is 0 followed by its scan code).
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_KEYS_H
#define VESKO_PLATFORM_POSIX_TERMINAL_KEYS_H

#include <stddef.h>
#include <stdint.h>

// Extended scan codes of the keys a terminal sends as escape sequences.
enum : uint8_t {
    kScanBackTab = 15, // Shift-Tab
    kScanF1 = 59, kScanF10 = 68,
    kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77,
    kScanEnd = 79, kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
    kScanF11 = 133, kScanF12 = 134,
    kScanAltQ = 16, kScanAltA = 30, kScanAltZ = 44, kScanAlt1 = 120, // Alt+0 is 129
    kScanAltOther = 240, // Alt with a key the PC gives no code of its own
};

// One decoded key: the bytes it took and its codes (0, 1 or 2 of them; none
// for a sequence that names no PC key, which is dropped).
struct DecodedKey {
    size_t consumed;
    uint8_t count;
    uint8_t codes[2];
};

// Decodes the key at the start of `bytes`. An escape sequence that may still
// be arriving consumes nothing, unless `final` says no more bytes are coming:
// then a lone Esc is the Esc key and an unfinished sequence is dropped.
DecodedKey decodeKey(const uint8_t *bytes, size_t length, bool final);

#endif
