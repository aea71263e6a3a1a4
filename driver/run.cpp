#include "driver/driver.h"

#include "cmdline/cmdline.h"
#include "common/report_stream.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "platform/platform.h"
#include "report/actions.h"

// True when the tail holds a character above the blank.
static bool tailHasArgument() {
    static Text tail;
    platformCommandTail(tail);
    for (uint16_t i = 0; i < tail.length; ++i)
        if (static_cast<uint8_t>(tail.at(i)) > ' ')
            return true;
    return false;
}

static void openReport() {
    if (runOptions.logToFile) {
        conLineEnd();
        conText("Sending output to ");
        conColour(kColourWhite);
        conText(kLogFileName);
        conLineEnd();
        conColour(kColourNormal);
    }
    reportOpen(reportStream, runOptions.logToFile);
}

void runMain() {
    hideCursor();
    conClear();
    showBanner();
    resolveOptions(optionTable);
    runTotals.foundBytes = 0;
    if (!tailHasArgument())
        showUsage();
    openReport();
    prepareSpecs();
    conLineEnd();
    if (!runOptions.namesForPrograms)
        writeSearchHeaders();
    runTotals.foundCount = 0;
    for (uint16_t slot = 0; slot < kSlotCount && !specTable[slot].raw.empty(); ++slot) {
        currentPattern.assign(specTable[slot].pattern);
        searchSpecScope(specTable[slot].dir.view());
        conClearToEol();
    }
    if (!runOptions.namesForPrograms)
        writeSummary();
    reportClose(reportStream);
    showSkipped();
    if (runOptions.chdirFirst && chdirTarget.firstTaken)
        changeToTarget();
    terminate(0);
}
