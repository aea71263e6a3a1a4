#include "common/run_end.h"

#include "common/report_stream.h"
#include "common/screen.h"
#include "common/text.h"

// Builds the line piece by piece in one buffer; the message must get out even
// when nothing else can be trusted, so it bypasses the report's buffer.
static Text failureLine;

RunEnd runEnd;
static ReportStream *openReport;

void closeAtExit(ReportStream &stream) { openReport = &stream; }

void resetRunEnd() {
    runEnd = RunEnd();
    openReport = nullptr;
}

static uint16_t savedCursorShape;
enum : uint16_t { kHiddenCursor = 0x2807 };

void hideCursor() {
    savedCursorShape = consoleCursorShape();
    consoleSetCursorShape(kHiddenCursor);
}

// The exit routine calls nothing that can fail into ioFailure or back into
// itself: the report is flushed quietly, the cursor set without a check.
static void closeReportQuietly() {
    if (openReport == nullptr || openReport->state != kReportOpen)
        return;
    // Closing may fail (a full disk): what could be written is written.
    reportFlushQuietly(*openReport);
    openReport->state = kReportClosed;
    if (openReport->toLogFile)
        platformClose(openReport->handle);
}

void terminate(uint8_t code) {
    if (runEnd.started)
        platformExit(runEnd.code);
    runEnd.started = true;
    runEnd.code = code;
    closeReportQuietly();
    conDropProgress(); // the shell's prompt comes next
    consoleSetCursorShape(savedCursorShape);
    platformExit(code);
}

static void appendNumber(IoStatus code) {
    NumberText digits = decimalText(code);
    for (uint16_t n = digits.length; n < 3; ++n)
        failureLine.append('0');
    failureLine.append(digits.view());
}

void ioFailure(IoStatus code, const char *operation, TextView path) {
    failureLine.clear();
    failureLine.append("Runtime error ");
    appendNumber(code);
    failureLine.append(" at ");
    failureLine.append(operation);
    if (path.length > 0) {
        failureLine.append(' ');
        failureLine.append(TextView{path.data, path.length, false});
    }
    TextView detail = platformErrorDetail();
    if (detail.length > 0) {
        failureLine.append(" (");
        failureLine.append(detail);
        failureLine.append(')');
    }
    failureLine.append('.');

    // Pending report text on standard output comes first, then the message.
    if (openReport != nullptr && !openReport->toLogFile)
        reportFlushQuietly(*openReport);
    FileHandle out = platformStdout();
    conDropProgress();
    // The reader of --null takes every text as a name: the message is for
    // the person at the screen alone.
    bool forPrograms = openReport != nullptr && openReport->forPrograms;
    if (!forPrograms) {
        platformWrite(out, failureLine.text, failureLine.length);
        platformWrite(out, "\r\n", 2);
    }
    if (forPrograms || !platformIsConsole(out)) {
        // Redirected output would hide the message from the person at the screen.
        consoleClearToEol();
        consoleWrite(failureLine.view());
        consoleLineEnd();
    }
    terminate(static_cast<uint8_t>(code));
}

void ioFailure(IoStatus code, const char *operation) { ioFailure(code, operation, TextView{"", 0, false}); }
