#include "driver/run.h"

#include "cmdline/cmdline.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "driver/banner.h"
#include "driver/prepare.h"
#include "driver/scope.h"
#include "driver/summary.h"
#include "platform/platform.h"
#include "report/chdir.h"
#include "report/paging.h"

// The one run of the process. Static: it is too large for the stack of the
// 16-bit target.
static Run run;

const Run &lastRun() { return run; }

// Every field zero, as at the start of a process (a test runs the program
// more than once in one process); no temporary of the record's size is made.
static void clearRun(Run &r) {
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        bytes[i] = 0;
}

static void openReport(Run &r) {
    if (r.options.logToFile) {
        conLineEnd();
        conText("Sending output to ");
        conColour(kColourWhite);
        conText(kLogFileName);
        conLineEnd();
        conColour(kColourNormal);
    }
    reportOpen(r.stream, r.options.logToFile, r.options.namesForPrograms);
}

void runMain() {
    clearRun(run);
    screenAttach(run.screen);
    runEndAttach(run.end);
    reportAttach(run.report, run.options, run.stream);
    walkAttach(run.scope.walk, run.options, run.report);
    hideCursor();
    conClear();
    showBanner();
    tokenizeCommandLine(run.line, run.specs, run.optionTokens);
    resolveOptions(run.optionTokens, run.options);
    pageStart(run.report.page, run.options);
    if (!tailHasArgument(run.line))
        showUsage();
    // Every refusal comes before the log is made: a run that will not
    // search leaves the previous VESKO.LOG as it was.
    prepareSpecs(run.specs, run.options.upperCase);
    openReport(run);
    conLineEnd();
    if (!run.options.namesForPrograms)
        writeSearchHeaders(run.stream, run.specs, run.options);
    for (uint16_t slot = 0; slot < kSlotCount && !run.specs[slot].raw.empty(); ++slot) {
        searchSpecScope(run.scope, run.specs[slot]);
        conClearToEol();
    }
    if (!run.options.namesForPrograms)
        writeSummary(run.stream, run.options, run.report.totals);
    reportClose(run.stream);
    showSkipped();
    if (kLongNames)
        showUnreached(run.specs, run.options);
    if (run.options.chdirFirst && run.report.chdir.firstTaken)
        changeToTarget(run.report.chdir);
    conFlush();
    endRun(0);
}
