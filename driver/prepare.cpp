#include "driver/prepare.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

// A typed name longer than the longest host name matches no name: it is
// refused rather than searched cut.
[[noreturn]] static void refuseLongName(TextView raw) {
    conLineEnd();
    conText("File name longer than any name can be: ");
    conText(raw);
    conLineEnd();
    terminate(1);
}

static void prepareSlot(SearchSpec &spec, bool upperCase) {
    TextView raw = spec.raw.view();
    // On a host with long names a slash separates directories as a backslash
    // does (the first character of a token never reaches here: it makes an
    // option); the directory is kept with backslashes, as the walk builds it.
    uint16_t p = nameStart(raw, kLongNames); // characters up to and including the last separator
    if (kLongNames && raw.length - p > kNameCapacity)
        refuseLongName(raw);
    spec.dir.assign(textFirst(raw, p));
    if (spec.dir.length > kSpecDirCapacity) {
        spec.dir.keepFirst(kSpecDirCapacity);
        // DOS cuts a long directory by rule: what is left is the directory
        // searched, whole, as if it had been typed so (not a path that lost
        // its end, which the walk would refuse to go below).
        spec.dir.cut = kLongNames;
    }
    for (uint16_t i = 0; kLongNames && i < spec.dir.length; ++i)
        if (spec.dir.text[i] == '/')
            spec.dir.text[i] = '\\';

    uint16_t dot = p;
    while (dot < raw.length && raw.data[dot] != '.')
        ++dot;
    // DOS cuts the parts to 8.3; a host with long names keeps the name whole
    // (a part beyond the longest host name is cut, flagged, and finds nothing).
    TextView name{raw.data + p, static_cast<uint16_t>(dot - p), false};
    TextView ext{raw.data + dot, static_cast<uint16_t>(raw.length - dot), false};
    spec.name.assign(kLongNames ? name : textFirst(name, 8));
    spec.ext.assign(kLongNames ? ext : textFirst(ext, 4));

    if (spec.ext.empty() || textEquals(spec.ext.view(), "."))
        spec.ext.assign(".*");
    if (spec.name.empty())
        spec.name.assign("*");
    if (spec.dir.last() != '\\')
        spec.dir.append('\\');
    spec.pattern.assign(spec.name);
    spec.pattern.append(spec.ext);
    applyTypedCase(spec.pattern, upperCase);
}

void prepareSpecs(SearchSpec (&specs)[kSlotCount], bool upperCase) {
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        prepareSlot(specs[slot], upperCase);
}

void writeSearchHeaders(ReportStream &out, const SearchSpec (&specs)[kSlotCount], const RunOptions &options) {
    for (uint16_t slot = 0; slot < kSlotCount; ++slot) {
        const SearchSpec &spec = specs[slot];
        if (spec.raw.empty())
            continue;
        reportText(out, "Searching for ");
        reportText(out, spec.pattern.view());
        if (options.allDrives) {
            reportText(out, " on all hard drives");
        } else if (options.searchPath) {
            reportText(out, " in the PATH environment variable");
        } else if (textEquals(spec.dir.view(), "\\")) {
            reportText(out, " in all subdirectories");
        } else {
            // As typed: the folders searched may be several (case twins),
            // and each match line shows its own spelling.
            reportText(out, " in ");
            reportText(out, spec.dir.view());
        }
        reportLineEnd(out);
    }
    if (specs[0].raw.empty())
        return;
    if (options.archiveOnly) {
        reportText(out, "Searching for set archive bit");
        reportLineEnd(out);
    }
    if (options.compressedOnly) {
        reportText(out, "Searching for compressed files");
        reportLineEnd(out);
    }
    reportEmptyLine(out);
}
