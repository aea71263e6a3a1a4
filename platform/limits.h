// The capacities and widths that depend on the target: DOS limits for the
// real-mode program and the scripted test platform, the host's own for POSIX.
// Every size in the core is derived from these, so no other file hard-codes
// a path or name length.
#ifndef VESKO_PLATFORM_LIMITS_H
#define VESKO_PLATFORM_LIMITS_H

#include <stdint.h>

#if defined(VESKO_DOS_LIMITS)

// Paths handed to find first are at most 79 characters; names are 8.3.
constexpr uint16_t kPathCapacity = 79;
constexpr uint16_t kNameCapacity = 12;
constexpr uint16_t kTextCapacity = 255;
constexpr uint16_t kTailCapacity = 127; // the command tail of the PSP
typedef int32_t FileSize;   // DOS sizes and byte totals are 32-bit signed
typedef int16_t MatchCount; // DOS counts are 16-bit signed

// The 21 reserved bytes of the DOS find record: the enumeration's position.
struct FindState {
    uint8_t reserved[21];
};

#else

// Linux: PATH_MAX includes the terminating NUL, NAME_MAX does not.
constexpr uint16_t kPathCapacity = 4095;
constexpr uint16_t kNameCapacity = 255;
constexpr uint16_t kTextCapacity = 8191;
constexpr uint16_t kTailCapacity = kTextCapacity;
typedef int64_t FileSize;   // files beyond 2 GiB are common
typedef int32_t MatchCount;

// Which cached directory listing an enumeration reads, and where it stands.
// Owned by the POSIX backend; the core only copies it along with the entry.
struct FindState {
    uint32_t listing;    // which cached directory listing
    uint32_t generation; // that listing's generation, to detect reuse
    uint32_t index;      // next entry to examine
    uint8_t mask;        // attribute mask of the search
    uint8_t flags;
    char pattern[11];    // the 8.3 pattern as two blank-padded fields
};

#endif

// The longest directory part of a typed file name: room is kept
// behind it for a name, so a search path built from it is never cut on DOS.
constexpr uint16_t kSpecDirCapacity = kPathCapacity - kNameCapacity;

// Search patterns are 8.3 on every target: name of 8, dot and extension of 3.
constexpr uint16_t kPatternCapacity = 12;

// The report's output block: one write per block to a file or a pipe. A
// host pays a system call per write; the real-mode program pays memory.
#if defined(VESKO_DOS_LIMITS)
constexpr uint32_t kReportBlockSize = 512;
#else
constexpr uint32_t kReportBlockSize = 65536;
#endif

#endif
