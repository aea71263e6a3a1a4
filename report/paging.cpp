#include "report/actions.h"

#include "common/report_stream.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "platform/platform.h"

// Follows the screen: the line count at which the listing pauses.
static void updatePageLimit(int16_t &pageLimit) {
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

static const char kPausePrompt[] = "Pause / Esc quits";

// Shows the prompt, waits for a key, erases the prompt on `row` (or, with
// 0, on the row it was written to), and ends the run at Esc. A report line
// held back for the pause is then dropped: it was never shown, and must not
// come after the abort message.
static void pauseFor(int16_t &lineCount, uint16_t row, bool lineHeld = false) {
    conText(kPausePrompt);
    conLineEnd();
    if (row == 0) {
        uint16_t below = consoleCursorRow();
        row = below > 1 ? static_cast<uint16_t>(below - 1) : 1;
    }
    uint16_t rows = consoleScreenRows(), columns = consoleScreenColumns();
    bool resumed = false;
    lastKey = conReadKey(kPausePrompt, resumed);
    if (lastKey == 0)
        lastKey = conReadKey(kPausePrompt, resumed);
    // The screen changed under the prompt (resized, or written on during a
    // stop, after which the prompt was shown again): it stands on the row
    // above the cursor, wherever that row is now.
    if (resumed || consoleScreenRows() != rows || consoleScreenColumns() != columns) {
        uint16_t below = consoleCursorRow();
        row = below > 1 ? static_cast<uint16_t>(below - 1) : 1;
    }
    conMoveCursor(1, row);
    conClearToEol();
    if (lastKey == kKeyEsc) {
        if (lineHeld)
            reportStream.used = reportStream.lineStart;
        abortSearch(false, false); // the log file never pages
    }
    lineCount = 1;
    pageState.pageWrapped = false;
}

// The rows a line takes at the screen's width; an empty line takes one.
static int16_t rowsOf(uint16_t columns) {
    uint16_t width = consoleScreenColumns();
    if (columns == 0 || width == 0)
        return 1;
    uint32_t rows = (static_cast<uint32_t>(columns) + width - 1) / width;
    return rows > 0x3FFF ? 0x3FFF : static_cast<int16_t>(rows);
}

// The walkers count a match line as one row before they write it; when it
// reaches the screen its real height is known. A line that would push rows
// of its page off the top is held back by a pause first.
void pageBeforeShownLine(uint16_t columns) {
    int16_t &lineCount = pageState.lineCount;
    bool matchLine = runOptions.pageBreak && pageState.rowsCounted != 0 && lineCount == pageState.rowsCounted + 1;
    if (!matchLine || consoleScreenRows() == 0) {
        pageState.rowsCounted = lineCount;
        return;
    }
    int16_t rows = rowsOf(columns);
    if (rows > 1) {
        updatePageLimit(pageState.pageLimit);
        int16_t used = static_cast<int16_t>(lineCount - 2); // rows of this page before the line
        if (used > 0 && used + rows > pageState.pageLimit - 1) {
            pauseFor(lineCount, 0, true);
            lineCount = 2;
        }
        pageState.pageWrapped = true;
        int32_t counted = static_cast<int32_t>(lineCount) + rows - 1;
        lineCount = counted > 0x7FFF ? 0x7FFF : static_cast<int16_t>(counted);
    }
    pageState.rowsCounted = lineCount;
}

void pagePause(int16_t &lineCount) {
    // Without a screen there is nobody to wait for.
    if (consoleScreenRows() == 0)
        return;
    updatePageLimit(pageState.pageLimit);
    if (lineCount >= pageState.pageLimit) {
        // Where the report fills the screen and every line took one row, the
        // prompt ends on row lineCount of a full screen; otherwise (lines
        // that wrapped, a report sent elsewhere, which leaves the screen
        // nearly empty) it is erased where it was written.
        bool fullScreen = reportStream.flushEachLine && !pageState.pageWrapped;
        pauseFor(lineCount, fullScreen ? static_cast<uint16_t>(lineCount & 0xFF) : 0);
    }
    pageState.rowsCounted = lineCount;
}

void pollAbortKey() {
    if (consoleKeyWaiting())
        lastKey = conTakeKey();
    if (lastKey == kKeyEsc)
        abortSearch(runOptions.logToFile, true);
}
