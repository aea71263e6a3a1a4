// The end of a normal run: the summary line of the report and the line on
// the screen that says what the searches passed over.
#ifndef VESKO_DRIVER_SUMMARY_H
#define VESKO_DRIVER_SUMMARY_H

#include "common/records.h"
#include "common/report_stream.h"

// The last line of a normal run: counts and bytes, digits grouped.
void writeSummary(ReportStream &out, const RunOptions &options, const RunTotals &totals);

// After the summary: one Console line saying what the searches passed over
// (unreadable directories, paths too long, names that cannot be shown), if
// anything was.
void showSkipped();

// After that: one Console line for each typed directory or drive that does
// not exist, so that "0 file(s) found" is not read as an empty tree. Only
// where the file name's own directory was searched (not /A, not /P).
void showUnreached(const SearchSpec (&specs)[kSlotCount], const RunOptions &options);

// Puts a comma in front of every complete group of three digits.
void groupThousands(Text &text);

#endif
