// The preparation of the typed file names (directory, name and extension,
// the pattern searched) and the header lines of the report.
#ifndef VESKO_DRIVER_PREPARE_H
#define VESKO_DRIVER_PREPARE_H

#include "common/records.h"
#include "common/report_stream.h"

// Splits and normalises every slot of the table; the pattern takes the case
// of the run.
void prepareSpecs(SearchSpec (&specs)[kSlotCount], bool upperCase);

// One "Searching for " line per used slot, the filter lines, an empty line.
void writeSearchHeaders(ReportStream &out, const SearchSpec (&specs)[kSlotCount], const RunOptions &options);

#endif
