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

// What the line names: the drive alone when it is the drive that is not
// there, else the directory as typed.
static TextView unreachedText(TextView dir, DirLookup found) {
    bool drive = found == kDirNoDrive && dir.length >= 2 && dir.data[1] == ':';
    return drive ? textFirst(dir, 2) : dir;
}

// Tells a typed start directory, or its drive, once however often it was
// typed. DOS says nothing, as its own searches say nothing.
void showUnreached(const SearchSpec (&specs)[kSlotCount], const RunOptions &options) {
    if (!kLongNames || options.allDrives || options.usePath)
        return;
    DirLookup found[kSlotCount];
    for (uint16_t slot = 0; slot < kSlotCount && !specs[slot].raw.empty(); ++slot) {
        found[slot] = platformLookUpDirectory(specs[slot].dir.view());
        if (found[slot] == kDirFound)
            continue;
        TextView shown = unreachedText(specs[slot].dir.view(), found[slot]);
        bool told = false;
        for (uint16_t before = 0; before < slot && !told; ++before) {
            TextView other = unreachedText(specs[before].dir.view(), found[before]);
            // A drive letter is the same drive in either case.
            told = found[before] == found[slot] && other.length == shown.length &&
                   (found[slot] == kDirNoDrive ? upperAscii(other.data[0]) == upperAscii(shown.data[0])
                                               : textEquals(other, shown));
        }
        if (told)
            continue;
        conText("Not searched: ");
        conText(shown);
        conText(found[slot] == kDirNoDrive ? " (no drive mapped)" : " (no such directory)");
        conLineEnd();
    }
}
