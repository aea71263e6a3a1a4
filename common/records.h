// The records that the subsystems share: file names, the option
// table, directory entries, dates, switches, counters and the change target.
#ifndef VESKO_COMMON_RECORDS_H
#define VESKO_COMMON_RECORDS_H

#include "common/bstring.h"

enum : uint16_t { kSlotCount = 22 }; // slots of the SpecTable and of the OptionTable

// One file name as typed, and what the search makes of it. Each
// field holds the most its preparation can put into it, no more.
struct SearchSpec {
    BoundedString<kSpecDirCapacity + 1> dir; // drive and directory, ending in a backslash
    BoundedString<kSpecExtCapacity> ext;     // extension with its dot, never empty
    BoundedString<kSpecNameCapacity> name;   // name part, never empty
    BoundedString<kTailCapacity> raw;        // as typed; empty: the slot is unused
    PatternText pattern;                     // name and extension, in the case of the run
};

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

struct FileDateTime {
    uint16_t year, month, day, hour, min, sec;
};

enum CompressionKind : uint16_t { kCompressionNone = 0, kCompressionPkLite = 1, kCompressionLzExe = 2 };

struct RunOptions {
    bool upperCase, allDrives, includeDirs, searchPath, archiveOnly, ignoreEnv, namesOnly, pageBreak,
        logToFile, chdirEach, chdirFirst, compressedOnly, deleteAsk, deleteNoAsk;
};

struct PageState {
    int16_t lineCount; // counts screen rows: a line wider than the screen takes more than one
    int16_t pageLimit;
    int16_t rowsCounted; // lineCount as the pager last saw it (0: not yet)
    bool pageWrapped;    // a line of this page took more than one row
};

struct RunTotals {
    MatchCount foundCount;
    FileSize foundBytes;
    MatchCount deletedCount;
    FileSize deletedBytes;
};

// A directory path and an entry name is the longest target there is.
typedef BoundedString<kPathCapacity + kNameCapacity> TargetText;

struct ChdirTarget {
    TargetText driveText;
    TargetText dirText;
    bool firstTaken;
};

#endif
