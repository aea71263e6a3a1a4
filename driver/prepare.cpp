#include "driver/prepare.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/shown.h"

// A typed name that no host name can match is refused rather than searched
// cut: one whose directory level, or whose name part without its wildcards,
// is longer than the longest host name (in the host's units: bytes on Linux,
// UTF-16 units on Windows).
[[noreturn]] static void refuseTyped(const char *why, TextView raw) {
    conLineEnd();
    conText(why);
    conText(raw);
    conLineEnd();
    endRun(1);
}

static bool isWildcard(char c) { return c == '*' || c == '?'; }

// The units of a name part that every name it matches holds: all but the
// wildcards and the dots with only wildcards and dots behind them, which
// may match the end of a name ("readme.*" finds README).
static uint16_t fixedUnits(TextView part) {
    uint16_t tail = part.length; // where the run of wildcards and dots at the end starts
    while (tail > 0 && (isWildcard(part.data[tail - 1]) || part.data[tail - 1] == '.'))
        --tail;
    uint16_t units = 0;
    uint16_t from = 0;
    for (uint16_t i = 0; i <= tail; ++i) {
        if (i == tail || isWildcard(part.data[i])) {
            units = static_cast<uint16_t>(units + nameUnits(TextView{part.data + from, static_cast<uint16_t>(i - from), false}));
            from = static_cast<uint16_t>(i + 1);
        }
    }
    return units;
}

static bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

static void checkDirectoryLevels(TextView raw, uint16_t dirLength) {
    uint16_t start = 0;
    for (uint16_t i = 0; i <= dirLength; ++i) {
        if (i == dirLength || isSeparator(raw.data[i])) {
            if (nameUnits(TextView{raw.data + start, static_cast<uint16_t>(i - start), false}) > kNameUnitLimit)
                refuseTyped("File name longer than any name can be: ", raw);
            start = static_cast<uint16_t>(i + 1);
        }
    }
}

// A long pattern keeps what it matches in less room: a run of more than two
// `*` matches what two do, and a run of `?` longer than the longest name
// what a run of that length does (a `?` takes one character or, at a dot or
// the end, nothing). What still does not fit is refused.
template <uint16_t N> static void assignWildcardsMerged(BoundedString<N> &out, TextView part) {
    out.clear();
    uint16_t stars = 0, marks = 0;
    for (uint16_t i = 0; i < part.length; ++i) {
        char c = part.data[i];
        stars = c == '*' ? static_cast<uint16_t>(stars + 1) : 0;
        marks = c == '?' ? static_cast<uint16_t>(marks + 1) : 0;
        if (stars <= 2 && marks <= kNameUnitLimit)
            out.append(c);
    }
}

static void prepareSlot(SearchSpec &spec, bool upperCase) {
    TextView raw = spec.raw.view();
    // On a host with long names a slash separates directories as a backslash
    // does (the first character of a token never reaches here: it makes an
    // option); the directory is kept with backslashes, as the walk builds it.
    uint16_t p = nameStart(raw, kLongNames); // characters up to and including the last separator
    TextView typedName{raw.data + p, static_cast<uint16_t>(raw.length - p), false};
    if (kLongNames) {
        checkDirectoryLevels(raw, p);
        if (fixedUnits(typedName) > kNameUnitLimit)
            refuseTyped("File name longer than any name can be: ", raw);
    }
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
    // DOS cuts the parts to 8.3; a host with long names keeps the name whole.
    TextView name{raw.data + p, static_cast<uint16_t>(dot - p), false};
    TextView ext{raw.data + dot, static_cast<uint16_t>(raw.length - dot), false};
    if (kLongNames) {
        assignWildcardsMerged(spec.name, name);
        assignWildcardsMerged(spec.ext, ext);
    } else {
        spec.name.assign(textFirst(name, 8));
        spec.ext.assign(textFirst(ext, 4));
    }

    if (spec.ext.empty() || textEquals(spec.ext.view(), "."))
        spec.ext.assign(".*");
    if (spec.name.empty())
        spec.name.assign("*");
    if (spec.dir.last() != '\\')
        spec.dir.append('\\');
    // The pattern is the search key: as typed, whatever case the run shows.
    // DOS compares names in upper case, so there the pattern may take the
    // case of the run before the search, as it always has: the same names
    // are found.
    spec.pattern.assign(spec.name);
    spec.pattern.append(spec.ext);
    if (kLongNames && (spec.name.cut || spec.ext.cut || spec.pattern.cut))
        refuseTyped("File name with more wildcards than a search can take: ", raw);
    if (!kLongNames)
        showTypedText(spec.pattern, upperCase);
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
        if (kLongNames) {
            PatternText shownPattern;
            shownPattern.assign(spec.pattern);
            showTypedText(shownPattern, options.upperCase);
            reportText(out, shownPattern.view());
        } else { // in the case of the run already
            reportText(out, spec.pattern.view());
        }
        if (options.allDrives) {
            reportText(out, " on all hard drives");
        } else if (options.usePath) {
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
