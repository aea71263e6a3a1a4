// The match line: the report's line for one match (the compressed-file tag,
// then the full line or the path and name alone), built in one bounded
// buffer so that it can be measured before it is written.
#ifndef VESKO_REPORT_MATCHLINE_H
#define VESKO_REPORT_MATCHLINE_H

#include "report/match.h"

typedef BoundedString<kMatchLineCapacity> MatchLineText;

// Builds the line of a match, without its line end. The full line holds the
// name, the size and attribute letters or the directory marker, the date and
// time, and the directory; with /N only the directory and name. The name and
// directory are written as the match gives them (in the case of the run).
void buildMatchLine(MatchLineText &line, const Match &match, const RunOptions &options);

#endif
