// The preparation of the typed file names (directory, name and extension,
// the pattern searched) and the header lines of the report.
#ifndef VESKO_DRIVER_PREPARE_H
#define VESKO_DRIVER_PREPARE_H

#include "common/records.h"
#include "common/report_stream.h"

// Splits and normalises every slot of the table. The pattern is the search
// key as typed: the case of the run is the report's (report/shown.h), and
// only under the DOS limits, where it finds the same names, the key's too.
void prepareSpecs(SearchSpec (&specs)[kSlotCount], bool upperCase);

// One "Searching for " line per used slot, the filter lines, an empty line.
void writeSearchHeaders(ReportStream &out, const SearchSpec (&specs)[kSlotCount], const RunOptions &options);

#endif
