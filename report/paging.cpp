#include "report/actions.h"

#include "common/report.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "platform/platform.h"

void updatePageLimit(int16_t &pageLimit) {
    uint16_t row = consoleCursorRow();
    if (row >= 1 && row <= 24)
        pageLimit = 24;
    else if (row >= 26 && row <= 42)
        pageLimit = 42;
    else if (row >= 44 && row <= 49)
        pageLimit = 49;
    // The PC text modes keep the table as it is; on a screen of another
    // height no match line may scroll away before it was seen.
    uint16_t rows = consoleScreenRows();
    bool pcHeight = rows == 25 || rows == 43 || rows == 50;
    if (!pcHeight && rows > 1 && pageLimit > static_cast<int16_t>(rows - 1))
        pageLimit = static_cast<int16_t>(rows - 1);
}

void abortSearch(bool alsoToReport, bool overProgress) {
    conText("--- Search Aborted ---");
    // Written over the progress line: what is left of the path must go.
    if (overProgress)
        conClearToEol();
    conLineEnd();
    if (alsoToReport) {
        reportText(reportStream, "--- Search Aborted ---");
        reportLineEnd(reportStream);
    }
    terminate(0);
}

void pagePause(int16_t &lineCount) {
    // Without a screen there is nobody to wait for.
    if (consoleScreenRows() == 0)
        return;
    updatePageLimit(pageState.pageLimit);
    if (lineCount < pageState.pageLimit)
        return;
    conText("Pause / Esc quits");
    conLineEnd();
    lastKey = conReadKey();
    if (lastKey == 0)
        lastKey = conReadKey();
    conMoveCursor(1, static_cast<uint16_t>(lineCount & 0xFF));
    conClearToEol();
    if (lastKey == kKeyEsc)
        abortSearch(false, false); // the log file never pages
    lineCount = 1;
}

void pollAbortKey() {
    if (consoleKeyWaiting())
        lastKey = conReadKey();
    if (lastKey == kKeyEsc)
        abortSearch(runOptions.logToFile, true);
}
