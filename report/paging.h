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
    page.pageLimit = 50;
    page.lineCount = 1;
}

// A match line of `columns` is about to reach the screen (the report is on
// the console, /B): when it would push rows of its page off the top, pauses
// first. Counts the rows it takes beyond the one already counted.
void pageBeforeMatchLine(MatchSink &sink, uint16_t columns);

// Pauses with "Pause / Esc quits" when the page is full; Esc ends the run.
void pagePause(MatchSink &sink);

// Reads a waiting key code, never waits; Esc ends the run.
void pollAbortKey(MatchSink &sink);

// Ends the run at Esc: "--- Search Aborted ---" on the screen (clearing what
// is left of a progress line under it) and, if asked, in the report.
[[noreturn]] void abortSearch(MatchSink &sink, bool alsoToReport, bool overProgress);

#endif
