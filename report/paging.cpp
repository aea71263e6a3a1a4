#include "report/paging.h"

#include "common/keyread.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "platform/screenchars.h"

// Follows the screen: the row count at which the listing pauses.
static void updateRowLimit(int16_t &rowLimit) {
    uint16_t row = consoleCursorRow();
    if (row >= 1 && row <= 24)
        rowLimit = 24;
    else if (row >= 26 && row <= 42)
        rowLimit = 42;
    else if (row >= 44 && row <= 49)
        rowLimit = 49;
    // The PC text modes keep the table as it is; on a screen of another
    // height no match line may scroll away before it was seen.
    uint16_t rows = consoleScreenRows();
    bool pcHeight = rows == 25 || rows == 43 || rows == 50;
    if (!pcHeight && rows > 1 && rowLimit > static_cast<int16_t>(rows - 1))
        rowLimit = static_cast<int16_t>(rows - 1);
}

void abortSearch(ReportStream *log, bool overProgress) {
    conText("--- Search Aborted ---");
    // Written over the progress line: what is left of the path must go.
    if (overProgress)
        conClearToEol();
    conLineEnd();
    if (log != nullptr) {
        reportText(*log, "--- Search Aborted ---");
        reportLineEnd(*log);
    }
    endRun(0);
}

static const char kPausePrompt[] = "Pause / Esc quits";

// Shows the prompt, waits for a key, erases the prompt on `row` (or, with
// 0, on the row it was written to), and ends the run at Esc.
static void pauseFor(PageState &page, uint16_t row) {
    conText(kPausePrompt);
    conLineEnd();
    if (row == 0) {
        uint16_t below = consoleCursorRow();
        row = below > 1 ? static_cast<uint16_t>(below - 1) : 1;
    }
    uint16_t rows = consoleScreenRows(), columns = consoleScreenColumns();
    bool resumed = false;
    uint8_t key = conReadKey(kPausePrompt, resumed);
    if (key == 0)
        key = conReadKey(kPausePrompt, resumed);
    // The screen changed under the prompt (resized, or written on during a
    // stop, after which the prompt was shown again): it stands on the row
    // above the cursor, wherever that row is now.
    if (resumed || consoleScreenRows() != rows || consoleScreenColumns() != columns) {
        uint16_t below = consoleCursorRow();
        row = below > 1 ? static_cast<uint16_t>(below - 1) : 1;
    }
    conMoveCursor(1, row);
    conClearToEol();
    if (key == kKeyEsc)
        abortSearch(nullptr, false); // the log file never pages
    page.rowCount = 1;
    page.wrapped = false;
}

// The rows a line takes at the screen's width.
static int16_t rowsOf(TextView line) {
    uint32_t rows = rowsOfLine(line, consoleScreenColumns());
    return rows > 0x3FFF ? 0x3FFF : static_cast<int16_t>(rows);
}

// Counted as one row; on the screen its real height counts.
void pageBeforeMatchLine(PageState &page, const ReportStream &out, TextView line) {
    ++page.rowCount;
    if (!out.flushEachLine)
        return;
    // On the screen the line takes the place of the progress line, also
    // when a pause comes first.
    conClearProgress();
    if (consoleScreenRows() == 0)
        return;
    int16_t rows = rowsOf(line);
    if (rows > 1) {
        updateRowLimit(page.rowLimit);
        int16_t used = static_cast<int16_t>(page.rowCount - 2); // rows of this page before the line
        if (used > 0 && used + rows > page.rowLimit - 1) {
            pauseFor(page, 0);
            page.rowCount = 2;
        }
        page.wrapped = true;
        int32_t counted = static_cast<int32_t>(page.rowCount) + rows - 1;
        page.rowCount = counted > 0x7FFF ? 0x7FFF : static_cast<int16_t>(counted);
    }
}

void pagePause(PageState &page, const ReportStream &out) {
    // Without a screen there is nobody to wait for; a report that is not on
    // it pauses only where the platform keeps DOS's way.
    if (consoleScreenRows() == 0 || !(out.flushEachLine || kPauseOffScreen))
        return;
    updateRowLimit(page.rowLimit);
    if (page.rowCount >= page.rowLimit) {
        // Where the report fills the screen and every line took one row, the
        // prompt ends on row rowCount of a full screen; otherwise (lines
        // that wrapped, a report sent elsewhere, which leaves the screen
        // nearly empty) it is erased where it was written.
        bool fullScreen = out.flushEachLine && !page.wrapped;
        pauseFor(page, fullScreen ? static_cast<uint16_t>(page.rowCount & 0xFF) : 0);
    }
}

// A key is acted on as it is read: an Esc read earlier has ended the run.
void pollAbortKey(ReportStream &out) {
    if (consoleKeyWaiting() && conTakeKey() == kKeyEsc)
        abortSearch(out.toLogFile ? &out : nullptr, true);
}
