// The capacities and widths that depend on the target: DOS limits for the
// real-mode program and the scripted test platform, the host's own for POSIX.
// Every size in the core is derived from these, so no other file hard-codes
// a path or name length.
#ifndef VESKO_PLATFORM_LIMITS_H
#define VESKO_PLATFORM_LIMITS_H

#include <stdint.h>

#if defined(VESKO_DOS_LIMITS)

// Paths handed to find first are at most 79 characters; names are 8.3.
// The DOS rules hold whole: typed names are cut to 8.3, names are matched
// and shown in the PC character set, one column per byte.
constexpr bool kLongNames = false;
constexpr uint16_t kPathCapacity = 79;
constexpr uint16_t kNameCapacity = 12;
constexpr uint16_t kTextCapacity = 255;
constexpr uint16_t kTailCapacity = 127; // the command tail of the PSP
constexpr uint16_t kNameUnitLimit = 12;
constexpr bool kNameUnitsUtf16 = false;
typedef uint32_t FileSize;  // 32-bit unsigned: a FAT32 file holds up to 4 GiB - 1
typedef int16_t MatchCount; // DOS counts are 16-bit signed

// The 21 reserved bytes of the DOS find record: the enumeration's position.
constexpr uint16_t kFindStateSize = 21;
constexpr uint16_t kFindStateAlign = 1;

// With /B a report sent elsewhere (a file, a pipe) pauses too, a screenful
// of match lines at a time, as DOS always did.
constexpr bool kPauseOffScreen = true;

#elif defined(VESKO_WIN32_LIMITS)

// Windows: paths in the \\?\ form reach past 260 characters, and a name of
// 255 UTF-16 units is carried as UTF-8, up to three bytes for each unit.
// Names are long and kept in their case, though compared without it: the
// matching, showing and counting of names are those of the Linux build.
constexpr bool kLongNames = true;
constexpr uint16_t kPathCapacity = 8191;
constexpr uint16_t kNameCapacity = 765;
constexpr uint16_t kTextCapacity = 16383;
constexpr uint16_t kTailCapacity = kTextCapacity;
constexpr uint16_t kNameUnitLimit = 255; // a name's longest, in UTF-16 units
constexpr bool kNameUnitsUtf16 = true;
typedef int64_t FileSize;
typedef int32_t MatchCount;

// The position, the search's pattern, and for a deletion the volume and
// file index of the entry returned.
constexpr uint16_t kFindStateSize = 40;
constexpr uint16_t kFindStateAlign = 8;

// /B pauses only a report on the screen: one in a file or a pipe is paged
// by its reader, if at all.
constexpr bool kPauseOffScreen = false;

#else

// Linux: PATH_MAX includes the terminating NUL, NAME_MAX does not.
// Names are long, case-sensitive and UTF-8: a typed name is kept whole and
// matched against the whole host name, names are shown as the host spells
// them, and the report counts display columns.
constexpr bool kLongNames = true;
constexpr uint16_t kPathCapacity = 4095;
constexpr uint16_t kNameCapacity = 255;
constexpr uint16_t kTextCapacity = 8191;
constexpr uint16_t kTailCapacity = kTextCapacity;
constexpr uint16_t kNameUnitLimit = 255; // a name's longest, in bytes
constexpr bool kNameUnitsUtf16 = false;
typedef int64_t FileSize;   // files beyond 2 GiB are common
typedef int32_t MatchCount;

// The position, the search's pattern, and the identity of the entry
// returned (device, inode, modification and change times), so that a
// deletion takes only the file that was shown.
constexpr uint16_t kFindStateSize = 56;
constexpr uint16_t kFindStateAlign = 8;

// /B pauses only a report on the screen: one in a file or a pipe is paged
// by its reader (less), if at all.
constexpr bool kPauseOffScreen = false;

#endif

// The enumeration's position: opaque bytes that the core only copies along
// with the entry. Each backend lays out its own record in them, and its
// search file asserts that the record fits.
struct FindState {
    alignas(kFindStateAlign) uint8_t bytes[kFindStateSize];
};

// The longest directory part of a typed file name: room is kept
// behind it for a name, so a search path built from it is never cut on DOS.
constexpr uint16_t kSpecDirCapacity = kPathCapacity - kNameCapacity;

// The search pattern of a prepared file name and the name and extension
// parts it is made of: 8.3 on DOS (name of 8, dot and extension of 3). On a
// host with long names a pattern is refused only when its fixed characters
// alone make a name longer than the host's longest; its wildcards may be
// many more (256 `?` match a name of 255), so there is room for a host name
// and as many wildcards again, and a ".*" added by preparation.
constexpr uint16_t kPatternCapacity = kLongNames ? 2 * kNameCapacity + 2 : 12;
constexpr uint16_t kSpecNameCapacity = kLongNames ? kPatternCapacity : 8;
constexpr uint16_t kSpecExtCapacity = kLongNames ? kPatternCapacity : 4;

// The longest pattern a search keeps (at least a Linux pattern's worth, also
// where the build's names are 8.3).
constexpr uint16_t kLongPatternCapacity = kPatternCapacity > 512 ? kPatternCapacity : 512;

// The longest line of the report that a match makes: the compressed-file
// tag (10), the name field (12 columns, or the whole name), a blank, the size
// and attribute letters or the directory marker (26 at most), the date and
// time (19), two blanks and the directory. The names-only line is shorter.
constexpr uint16_t kMatchLineCapacity = 10 + 12 + kNameCapacity + 1 + 26 + 19 + 2 + kPathCapacity;

// The start of the cursor's line that the screen keeps, to write a question
// again after a stop: questions are short.
constexpr uint16_t kShownLineCapacity = 128;

// The slots of the command line's tables: file names and options, each at
// most this many (the count DOS has always taken).
constexpr uint16_t kSlotCount = 22;

// Folders that differ only in case (hosts with long names): twins of twins
// multiply, so a run searches at most this many folders for one typed
// directory.
constexpr uint16_t kMostTypedFolders = 64;

// Whether the walk tells the platform where each tree walk begins and ends
// (platformWalkBegins): the Linux program reads ahead of it, the scripted
// platform records it, Windows takes no notice. The real-mode program reads
// nothing ahead either, and its bytes count: there the walk makes no such
// call (its backend's no-ops are left out by the linker).
#if defined(VESKO_REAL_MODE)
constexpr bool kPlatformFollowsWalk = false;
#else
constexpr bool kPlatformFollowsWalk = true;
#endif

// The report's output block: one write per block to a file or a pipe. A
// host pays a system call per write; the real-mode program pays memory.
#if defined(VESKO_DOS_LIMITS)
constexpr uint32_t kReportBlockSize = 512;
#else
constexpr uint32_t kReportBlockSize = 65536;
#endif

#endif
