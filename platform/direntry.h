// A directory entry as a search returns it, and its attribute bits: the
// DOS find record's fields, on every platform.
#ifndef VESKO_PLATFORM_DIRENTRY_H
#define VESKO_PLATFORM_DIRENTRY_H

#include "platform/limits.h"
#include "platform/text.h"

// Attribute bits of a directory entry.
enum : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kSearchAll = 0x3F, // the mask of every search
};

// One result of the directory search, as the DOS find record carries it.
struct DirEntry {
    FindState state; // the enumeration's position, owned by the platform
    uint8_t attr;
    uint32_t time;   // packed DOS date (high word) and time (low word)
    FileSize size;   // 0 for a directory
    NameText name;   // as the platform returned it
};

#endif
