// The delete action: the questions, the deletion of a listed file, its
// confirmation and its count.
#ifndef VESKO_REPORT_DELETE_H
#define VESKO_REPORT_DELETE_H

#include "report/match.h"

// Asks (with /D), asks again for a read-only file, deletes, confirms and
// counts into `totals`; `path` is the buffer for the file's path. The run's
// own report file is kept.
void deleteMatch(const Match &match, const RunOptions &options, ReportStream &out, RunTotals &totals,
                 EntryPathText &path);

#endif
