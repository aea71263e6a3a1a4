// The DOS attribute byte that file servers and DOS emulators keep in the
// extended attribute user.DOSATTRIB: reading it and writing it back.
#ifndef VESKO_PLATFORM_POSIX_FILES_DOSATTRIB_H
#define VESKO_PLATFORM_POSIX_FILES_DOSATTRIB_H

#include <stddef.h>
#include <stdint.h>

extern const char kDosAttribName[]; // "user.DOSATTRIB"

// The attribute byte held by a user.DOSATTRIB value: the hexadecimal text it
// begins with ("0x21"), or, when that text is empty, the binary record that
// follows it. False when neither can be read; nothing outside the value is
// ever read.
bool parseDosAttrib(const uint8_t *value, size_t length, uint8_t &attr);

// Puts `attr` into the value in place, keeping its format and length: the
// read-only, hidden, system and archive bits of the text and of the binary
// record change, every other bit and byte stays. False when the value holds
// no attribute this can rewrite (then it is left unchanged).
bool rewriteDosAttrib(uint8_t *value, size_t length, uint8_t attr);

#endif
