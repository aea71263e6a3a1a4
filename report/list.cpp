#include "report/list.h"

#include "common/text.h"
#include "platform/platform.h"
#include "report/chdir.h"
#include "report/delete.h"
#include "report/matchline.h"
#include "report/paging.h"
#include "report/shown.h"

// --null: the path as the host's programs name it, ended by a NUL; no tag,
// no line end, no pause.
static void listForPrograms(Report &report, const Match &match) {
    const DirEntry &entry = *match.entry;
    ReportStream &out = *report.stream;
    addCount(report.totals.foundCount, 1);
    addBytes(report.totals.foundBytes, entry.size);
    TextView path;
    if (platformEntryHostPath(entry, match.hostDir, path)) {
        reportText(out, path);
    } else {
        reportText(out, match.shownDir);
        reportText(out, match.shownName);
    }
    reportChar(out, '\0');
}

static void listMatch(Report &report, const Match &match) {
    const RunOptions &options = *report.options;
    const DirEntry &entry = *match.entry;
    if (options.namesForPrograms) {
        listForPrograms(report, match);
        return;
    }
    // Built whole before any of it is written, so that a pause can come
    // before it and nothing written is ever taken back.
    MatchLineText &line = report.texts.line;
    ReportStream &out = *report.stream;
    buildMatchLine(line, match, options);
    addCount(report.totals.foundCount, 1);
    // The full line leaves a directory's size out of the total; the
    // names-only line shows no size and counts every match's.
    if (options.namesOnly || !(entry.attr & kAttrDirectory))
        addBytes(report.totals.foundBytes, entry.size);
    if (options.pageBreak)
        pageBeforeMatchLine(report.page, out, line.view());
    reportText(out, line.view());
    reportLineEnd(out);
    if (options.pageBreak)
        pagePause(report.page, out);
    if (deletionMode(options) && !(entry.attr & kAttrDirectory))
        deleteMatch(match, options, out, report.totals, report.texts.path);
}

void reportMatch(Report &report, const Match &match) {
    if (!match.passedOver)
        listMatch(report, match);
    offerEntry(report.chdir, *report.options, *match.entry, match.hostDir);
}
