// Paging and the abort key: the pause after a screenful, the pause before a
// match line that would push rows of its page off the screen, and the poll
// for Esc.
#ifndef VESKO_REPORT_PAGING_H
#define VESKO_REPORT_PAGING_H

#include "report/match.h"

// The page's first line and limit, with /B (RunOptions::pagingAsked).
inline void pageStart(PageState &page, const RunOptions &options) {
    if (!options.pagingAsked)
        return;
    page.rowLimit = 50;
    page.rowCount = 1;
}

// A match line is about to be written (/B): counts it as one row. When the
// report is on the console the line takes the progress line's place; when
// it would push rows of its page off the top, a pause comes first; and the
// rows it takes beyond the first are counted as well.
void pageBeforeMatchLine(PageState &page, const ReportStream &out, TextView line);

// Pauses with "Pause / Esc quits" when the page is full; Esc ends the run.
void pagePause(PageState &page, const ReportStream &out);

// Reads a waiting key code, never waits; Esc ends the run (the log file
// gets the abort's line as well).
void pollAbortKey(ReportStream &out);

// Ends the run at Esc: "--- Search Aborted ---" on the screen (clearing what
// is left of a progress line under it) and, when given, in the log file's
// report.
[[noreturn]] void abortSearch(ReportStream *log, bool overProgress);

#endif
