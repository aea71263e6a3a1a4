// The match and its sink: the part of a run that the report owns (its
// totals, the page, the change-of-directory target, the last key read), the
// match that the walk hands it, and the counters of its totals.
#ifndef VESKO_REPORT_MATCH_H
#define VESKO_REPORT_MATCH_H

#include "common/records.h"
#include "common/report_stream.h"

struct MatchSink {
    const RunOptions *options; // the run's, read only
    ReportStream *stream;      // where the report goes
    RunTotals totals;
    PageState page;
    ChdirTarget chdir;
    uint8_t lastKey; // the last key read by a pause or the abort poll
    // Work buffers, here rather than on the stack, which is small on the
    // 16-bit target: the report is handed its entries at the walk's depth.
    BoundedString<kMatchLineCapacity> line; // a match line, built whole before any of it is written
    NameText name;                          // a name as shown
    TargetText target;                      // a change target, or a path to delete
};

// Points the sink at the run's options and report stream; the totals, page,
// target and key are left as they are.
void sinkAttach(MatchSink &sink, const RunOptions &options, ReportStream &stream);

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
