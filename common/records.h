// The records that the subsystems share: file names, the option
// table, dates, switches, counters and the change target.
#ifndef VESKO_COMMON_RECORDS_H
#define VESKO_COMMON_RECORDS_H

#include "platform/direntry.h"

// One file name as typed, and what the search makes of it. Each
// field holds the most its preparation can put into it, no more.
struct SearchSpec {
    BoundedString<kSpecDirCapacity + 1> dir; // drive and directory, ending in a backslash
    BoundedString<kSpecExtCapacity> ext;     // extension with its dot, never empty
    BoundedString<kSpecNameCapacity> name;   // name part, never empty
    BoundedString<kTailCapacity> raw;        // as typed; empty: the slot is unused
    PatternText pattern;                     // name and extension, in the case of the run
};

struct FileDateTime {
    uint16_t year, month, day, hour, min, sec;
};

enum CompressionKind : uint16_t { kCompressionNone = 0, kCompressionPkLite = 1, kCompressionLzExe = 2 };

struct RunOptions {
    bool upperCase, allDrives, includeDirs, usePath, archiveOnly, ignoreEnv, namesOnly, pageBreak,
        logToFile, chdirEach, chdirFirst, compressedOnly, deleteAsk, deleteNoAsk;
    // --null (long names only): the report is the matches' paths for a
    // program, each ended by a NUL, and nothing else.
    bool namesForPrograms;
    // /B without /L: the report's rows are counted into pages (pageStart).
    bool pagingAsked;
};

// Deletion mode: either delete option is on.
inline bool deletionMode(const RunOptions &options) { return options.deleteAsk || options.deleteNoAsk; }

// The pager's count of the page (/B).
struct PageState {
    int16_t rowCount; // screen rows of this page: a line wider than the screen takes more than one
    int16_t rowLimit; // the count at which the listing pauses
    bool wrapped;     // a line of this page took more than one row
};

struct RunTotals {
    MatchCount foundCount;
    FileSize foundBytes;
    MatchCount deletedCount;
    FileSize deletedBytes;
};

// The path of an entry found: the directory searched and the entry's name.
typedef BoundedString<kPathCapacity + kNameCapacity> EntryPathText;

// Where /CD and /C1 change to: the directory of an entry found, or the
// entry itself with /F.
struct ChdirTarget {
    char drive[2]; // "X:" as found, or zero: the current drive
    EntryPathText dirText;
    bool firstTaken;
};

#endif
