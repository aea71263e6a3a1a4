#include "driver/summary.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

// The texts here are on the stack: the summary comes at the end of the run,
// far from the walk's depth.
void groupThousands(Text &text) {
    Text grouped;
    grouped.clear();
    // Built from the right end, then turned around.
    uint16_t k = 0;
    for (uint16_t i = text.length; i > 0; --i, ++k) {
        if (k >= 3 && k % 3 == 0)
            grouped.append(',');
        grouped.append(text.at(static_cast<uint16_t>(i - 1)));
    }
    text.clear();
    for (uint16_t i = grouped.length; i > 0; --i)
        text.append(grouped.at(static_cast<uint16_t>(i - 1)));
}

void writeSummary(ReportStream &out, const RunOptions &options, const RunTotals &totals) {
    Text count;
    Text bytes;
    bool deleting = deletionMode(options);
    count.assign(decimalText(deleting ? totals.deletedCount : totals.foundCount).view());
    bytes.assign(decimalText(deleting ? totals.deletedBytes : totals.foundBytes).view());
    groupThousands(count);
    groupThousands(bytes);
    reportEmptyLine(out);
    reportText(out, count.view());
    reportText(out, deleting ? " file(s) deleted for " : " file(s) found occupying ");
    reportText(out, bytes.view());
    reportText(out, deleting ? " total byte(s)" : " byte(s)");
    reportLineEnd(out);
}

// One kind of what was passed over, as "3 unreadable directories".
static void showSkippedKind(uint32_t count, const char *one, const char *many, bool &first) {
    if (count == 0)
        return;
    Text number;
    number.assign(decimalText(static_cast<WideInt>(count)).view());
    groupThousands(number);
    if (!first)
        conText(", ");
    first = false;
    conText(number.view());
    conChar(' ');
    conText(count == 1 ? one : many);
}

void showSkipped() {
    SkipCounts skipped = {};
    platformSkipped(skipped);
    uint32_t any = 0;
    for (uint16_t kind = 0; kind < kSkipKinds; ++kind)
        any |= skipped.count[kind];
    if (any == 0)
        return;
    conText("Not searched: ");
    bool first = true;
    showSkippedKind(skipped.count[kSkipUnreadable], "unreadable directory", "unreadable directories", first);
    showSkippedKind(skipped.count[kSkipTooLong], "directory beyond the path limit",
                    "directories beyond the path limit", first);
    showSkippedKind(skipped.count[kSkipBackslash], "name holding a backslash", "names holding a backslash", first);
    showSkippedKind(skipped.count[kSkipLoop], "directory loop",
                    "directory loops", first);
    conLineEnd();
}
