#include "driver/driver.h"

#include "common/report.h"
#include "common/state.h"
#include "common/text.h"

static void prepareSlot(SearchSpec &spec) {
    TextView raw = spec.raw.view();
    uint16_t p = 0; // characters up to and including the last backslash or colon
    for (uint16_t i = 0; i < raw.length; ++i)
        if (raw.data[i] == '\\' || raw.data[i] == ':')
            p = static_cast<uint16_t>(i + 1);
    spec.dir.assign(textFirst(raw, p));
    if (spec.dir.length > kSpecDirCapacity)
        spec.dir.keepFirst(kSpecDirCapacity);

    uint16_t dot = p;
    while (dot < raw.length && raw.data[dot] != '.')
        ++dot;
    uint16_t nameLength = static_cast<uint16_t>(dot - p);
    spec.name.assign(TextView{raw.data + p, static_cast<uint16_t>(nameLength < 8 ? nameLength : 8), false});
    uint16_t extLength = static_cast<uint16_t>(raw.length - dot);
    spec.ext.assign(TextView{raw.data + dot, static_cast<uint16_t>(extLength < 4 ? extLength : 4), false});

    if (spec.ext.empty() || textEquals(spec.ext.view(), "."))
        spec.ext.assign(".*");
    if (spec.name.empty())
        spec.name.assign("*");
    if (spec.dir.last() != '\\')
        spec.dir.append('\\');
    spec.pattern.assign(spec.name);
    spec.pattern.append(spec.ext);
    if (runOptions.upperCase)
        toUpperAscii(spec.pattern);
    else
        toLowerAscii(spec.pattern);
}

void prepareSpecs() {
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        prepareSlot(specTable[slot]);
}

void writeSearchHeaders() {
    ReportStream &out = reportStream;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot) {
        const SearchSpec &spec = specTable[slot];
        if (spec.raw.empty())
            continue;
        reportText(out, "Searching for ");
        reportText(out, spec.pattern.view());
        if (runOptions.allDrives) {
            reportText(out, " on all hard drives");
        } else if (runOptions.searchPath) {
            reportText(out, " in the PATH environment variable");
        } else if (textEquals(spec.dir.view(), "\\")) {
            reportText(out, " in all subdirectories");
        } else {
            reportText(out, " in ");
            reportText(out, spec.dir.view());
        }
        reportLineEnd(out);
    }
    if (specTable[0].raw.empty())
        return;
    if (runOptions.archiveOnly) {
        reportText(out, "Searching for set archive bit");
        reportLineEnd(out);
    }
    if (runOptions.compressedOnly) {
        reportText(out, "Searching for compressed files");
        reportLineEnd(out);
    }
    reportEmptyLine(out);
}
