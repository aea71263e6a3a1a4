#include "report/list.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/chdir.h"
#include "report/delete.h"
#include "report/matchline.h"
#include "report/paging.h"
#include "report/shown.h"

// --null: the path as the host's programs name it, ended by a NUL; no tag,
// no line end, no pause.
static void listForPrograms(MatchSink &sink, const Match &match) {
    const DirEntry &entry = *match.entry;
    ReportStream &out = *sink.stream;
    addCount(sink.totals.foundCount, 1);
    addBytes(sink.totals.foundBytes, entry.size);
    TextView path;
    if (platformEntryHostPath(entry, match.hostDir, path)) {
        reportText(out, path);
    } else {
        showName(sink.name, entry, *sink.options);
        reportText(out, match.shownDir);
        reportText(out, sink.name.view());
    }
    reportChar(out, '\0');
}

static void listMatch(MatchSink &sink, const Match &match) {
    const RunOptions &options = *sink.options;
    const DirEntry &entry = *match.entry;
    if (options.namesForPrograms) {
        listForPrograms(sink, match);
        return;
    }
    // Built whole before any of it is written, so that a pause can come
    // before it and nothing written is ever taken back.
    MatchLineText &line = sink.line;
    buildMatchLine(line, match, options);
    addCount(sink.totals.foundCount, 1);
    // The full line leaves a directory's size out of the total; the
    // names-only line shows no size and counts every match's.
    if (options.namesOnly || !(entry.attr & kAttrDirectory))
        addBytes(sink.totals.foundBytes, entry.size);
    if (options.pageBreak) {
        ++sink.page.lineCount;
        if (sink.stream->flushEachLine) {
            // On the screen the line takes the place of the progress line,
            // also when a pause comes first.
            conClearProgress();
            pageBeforeMatchLine(sink, lineColumns(line.view()));
        }
    }
    reportText(*sink.stream, line.view());
    reportLineEnd(*sink.stream);
    if (options.pageBreak)
        pagePause(sink);
    if (deletionMode(options) && !(entry.attr & kAttrDirectory))
        deleteMatch(sink, match);
}

void reportMatch(MatchSink &sink, const Match &match) {
    if (!match.passedOver)
        listMatch(sink, match);
    offerEntry(sink, *match.entry, match.hostDir);
}
