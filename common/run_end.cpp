#include "common/run_end.h"

#include "common/report_stream.h"
#include "common/screen.h"
#include "common/text.h"

// The run's part, attached at its start.
static RunEnd *endState;

void runEndAttach(RunEnd &part) { endState = &part; }

void closeAtExit(ReportStream &stream) { endState->openReport = &stream; }

enum : uint16_t { kHiddenCursor = 0x2807 };

void hideCursor() {
    endState->savedCursorShape = consoleCursorShape();
    consoleSetCursorShape(kHiddenCursor);
}

// The exit routine calls nothing that can fail into ioFailure or back into
// itself: the report is flushed quietly, the cursor set without a check.
static void closeReportQuietly() {
    ReportStream *openReport = endState->openReport;
    if (openReport == nullptr || openReport->state != kReportOpen)
        return;
    // Closing may fail (a full disk): what could be written is written.
    reportFlushQuietly(*openReport);
    openReport->state = kReportClosed;
    if (openReport->toLogFile)
        platformClose(openReport->handle);
}

void endRun(uint8_t code) {
    if (endState->started)
        platformExit(endState->code);
    endState->started = true;
    endState->code = code;
    closeReportQuietly();
    conClearProgressQuietly(); // the shell's prompt comes next
    consoleSetCursorShape(endState->savedCursorShape);
    platformExit(code);
}

void endRunIfAsked() {
    uint8_t code = platformEndAsked();
    if (code != 0)
        endRun(code);
}

static void appendNumber(Text &failureLine, IoStatus code) {
    NumberText digits = decimalText(code);
    for (uint16_t n = digits.length; n < 3; ++n)
        failureLine.append('0');
    failureLine.append(digits.view());
}

void ioFailure(IoStatus code, const char *operation, TextView path) {
    // A signal, or the reader of standard output gone, is no failure to
    // report: the run ends as the host asked.
    endRunIfAsked();
    ReportStream *openReport = endState->openReport;
    Text &failureLine = endState->failureLine;
    failureLine.clear();
    failureLine.append("Runtime error ");
    appendNumber(failureLine, code);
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
    endRunIfAsked(); // that flush found the reader gone
    FileHandle out = platformStdout();
    conClearProgressQuietly();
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
    endRun(static_cast<uint8_t>(code));
}

void ioFailure(IoStatus code, const char *operation) { ioFailure(code, operation, TextView{"", 0, false}); }
