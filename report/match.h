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
    EntryPathText path;                     // the deletion's path of the file
};

// The report's part of the run, where the walk's matches go. Each of its
// records has one purpose and one writer, and is handed alone to the
// functions that use it; the run's options and output are pointed at once
// for the run.
struct Report {
    const RunOptions *options; // read only
    ReportStream *stream;      // the report's output
    RunTotals totals;          // the listing counts the matches, the deletion the files deleted
    PageState page;            // the pager's (pageStart, report/paging.cpp)
    ChdirTarget chdir;         // the change action's (report/chdir.cpp)
    ReportTexts texts;         // the work buffers
};

// Points the report at the run's options and output; its own parts are
// left as they are.
inline void reportAttach(Report &report, const RunOptions &options, ReportStream &stream) {
    report.options = &options;
    report.stream = &stream;
}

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
