// The listing of a match: its line built, paged, written and counted, and
// in deletion mode the file handed on to be deleted.
#ifndef VESKO_REPORT_LIST_H
#define VESKO_REPORT_LIST_H

#include "report/match.h"

// Takes an entry from the walk. Lists a match unless it was passed over:
// builds its line, lets the pager pause before it, writes and counts it; in
// deletion mode hands a file on to be deleted. Then offers the entry as a
// change target. The run may end inside (Esc, an I/O failure).
void reportMatch(Report &report, const Match &match);

#endif
