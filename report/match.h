// The match that the walk hands the report, the report's parts of the run
// that it goes to, and the counters of its totals.
#ifndef VESKO_REPORT_MATCH_H
#define VESKO_REPORT_MATCH_H

#include "common/records.h"
#include "common/report_stream.h"

// The report's work buffers, here rather than on the stack, which is small
// on the 16-bit target: the report is handed its entries at the walk's
// depth. Each has one user, and is filled and used up within one call.
struct ReportTexts {
    BoundedString<kMatchLineCapacity> line; // the listing's match line, built whole before any of it is written
    NameText name;                          // the listing's name as shown, in a path for programs
    TargetText path;                        // the deletion's path of the file
};

// Where the walk's matches go: the parts of the run that the report works
// with, each a record of its own, pointed at once for the run. Each part
// has one writer.
struct Report {
    const RunOptions *options; // read only
    ReportStream *stream;      // the report's output (common/report_stream.cpp)
    RunTotals *totals;         // the matches counted by the listing, the deletions by the deletion
    PageState *page;           // the pager's (report/paging.cpp)
    ChdirTarget *chdir;        // the change action's (report/chdir.cpp)
    ReportTexts *texts;
};

// One entry the walk has found: listed when the filter accepted it, and
// offered as a change target in any case.
struct Match {
    const DirEntry *entry;       // as the platform returned it
    TextView hostDir;            // the directory searched, as the platform names it
    TextView shownDir;           // the same directory in the case of the run
    TextView shownName;          // the entry's name in the case of the run
    FileDateTime when;           // the entry's date and time
    CompressionKind compression; // with /K: the packer that the probe found
    bool passedOver;             // not listed: a change target only (no shown name)
};

// Counters grow without wrapping: a total that would pass its width stays at
// the largest value it can hold.
void addCount(MatchCount &count, MatchCount amount);
void addBytes(FileSize &total, FileSize amount);

#endif
