#include "search/search.h"

#include "common/report_stream.h"
#include "common/screen.h"
#include "common/state.h"
#include "platform/platform.h"
#include "report/actions.h"

// The four walkers differ in two ways: whether they descend, and whether
// they delete. One walk serves them all.
struct WalkMode {
    bool tree;
    bool deleting;
    FileSize *deletedBytes;
    MatchCount *deletedCount;
};

// The directory being walked, kept once for the whole walk rather than per
// level: as the platform names it, and in the case of the run for what is
// shown. A level appends its subdirectory and goes back on return, so the
// depth of a walk costs one entry record per level.
static PathText hostDir;
static PathText shownDir;

static void showProgress() { conProgress(shownDir.view()); }

// A report on the terminal shows a control character of a name as "?": a
// host name may hold any of them, and none may move the cursor or start a
// line of its own. A file or a pipe gets the names byte for byte.
static bool maskNames;

template <uint16_t N> static void maskControls(BoundedString<N> &text) {
    for (uint16_t i = 0; maskNames && i < text.length; ++i)
        if (static_cast<uint8_t>(text.text[i]) < 32 || text.text[i] == 127)
            text.text[i] = '?';
}

// A directory and the pattern searched in it. DOS cuts the two together to
// its 79 characters; a host with long names has room for a whole pattern
// behind the longest directory, so that only a directory's own path can
// pass the limit, never the length of what is looked for.
typedef BoundedString<kLongNames ? kPathCapacity + kPatternCapacity : kPathCapacity> SearchPathText;

static void searchPath(SearchPathText &path, TextView tail) {
    path.assign(hostDir);
    path.append(tail);
}

static void walkLevel(const WalkMode &mode);

static void subdirectoryPass(const WalkMode &mode) {
    DirEntry entry;
    // Function-local statics keep large buffers off the stack, which is
    // small on the 16-bit target. This function recurses (through
    // walkLevel), so no static may still be needed after that call: each is
    // filled and used up before it. Only `entry`, which the find next after
    // the recursion needs, lives on the stack.
    static SearchPathText path;
    searchPath(path, textOf("*.*"));
    bool found = platformFindFirst(path.view(), kSearchAll, kFindSubdirectories, entry);
    while (found) {
        if (entry.name.at(0) != '.' && (entry.attr & kAttrDirectory)) {
            TextMark hostMark = hostDir.mark();
            TextMark shownMark = shownDir.mark();
            hostDir.append(entry.name);
            hostDir.append('\\');
            static NameText shownName;
            shownName.assign(entry.name);
            applyRunCase(shownName);
            maskControls(shownName);
            shownDir.append(shownName);
            shownDir.append('\\');
            // A path that no longer fits would name this directory again
            // (or a part of its name): walking it could never end.
            bool tooLong = hostDir.cut;
            if (!tooLong)
                walkLevel(mode);
            hostDir.restore(hostMark);
            shownDir.restore(shownMark);
            if (tooLong)
                platformNoteTooLong(hostDir.view(), entry.name.view());
        }
        // The order of the poll and the find next is fixed per walker, as the
        // original program has it: each poll takes one typed-ahead code, so
        // where the polls fall decides which codes a later question still
        // reads. Deletion finds next first, listing polls first.
        if (mode.deleting) {
            found = platformFindNext(entry);
            pollAbortKey();
        } else {
            pollAbortKey();
            found = platformFindNext(entry);
        }
    }
}

// --null: the path as the host's programs name it, ended by a NUL; no tag,
// no line end, no pause.
static void listForPrograms(const DirEntry &entry) {
    ReportStream &out = reportStream;
    addCount(runTotals.foundCount, 1);
    addBytes(runTotals.foundBytes, entry.size);
    TextView path;
    if (platformEntryHostPath(entry, hostDir.view(), path)) {
        reportText(out, path);
    } else {
        static NameText shownName;
        shownName.assign(entry.name);
        applyRunCase(shownName);
        reportText(out, shownDir.view());
        reportText(out, shownName.view());
    }
    reportChar(out, '\0');
}

// Writes the report line of a match and, in deletion mode, hands a file on.
static void listMatch(const WalkMode &mode, const DirEntry &entry) {
    static DirEntry shown;
    shown = entry;
    applyRunCase(shown.name);
    maskControls(shown.name);
    ReportStream &out = reportStream;
    if (runOptions.namesForPrograms) {
        listForPrograms(entry);
        return;
    }
    if (runOptions.compressedOnly)
        reportText(out, compressionKind == kCompressionPkLite ? "(PK-Lite) " : "(LZ-Exe)  ");
    addCount(runTotals.foundCount, 1);
    if (runOptions.pageBreak)
        ++pageState.lineCount;
    if (!runOptions.namesOnly) {
        writeMatchLine(out, shownDir.view(), fileDateTime, shown);
    } else {
        addBytes(runTotals.foundBytes, entry.size);
        reportText(out, shownDir.view());
        reportText(out, shown.name.view());
        reportLineEnd(out);
    }
    if (runOptions.pageBreak)
        pagePause(pageState.lineCount);
    if (mode.deleting && !(entry.attr & kAttrDirectory))
        deleteMatch(*mode.deletedBytes, hostDir.view(), shownDir.view(), entry);
}

static void offerEntry(const DirEntry &entry) {
    if (runOptions.chdirEach)
        offerChdir(entry, hostDir.view());
    if (runOptions.chdirFirst && !chdirTarget.firstTaken) {
        offerChdir(entry, hostDir.view());
        chdirTarget.firstTaken = true;
    }
}

static void matchPass(const WalkMode &mode) {
    DirEntry entry;
    static SearchPathText path;
    searchPath(path, currentPattern.view());
    bool found = platformFindFirst(path.view(), kSearchAll, mode.deleting ? kFindForDeletion : kFindFull, entry);
    // A walker that does not descend (a PATH search goes through many
    // directories, most without a match) polls once after the find first,
    // before its result counts: a key typed during a PATH search is seen at
    // every directory, even one with no entry to poll at. Fixed: it must
    // stay ahead of the test of `found`.
    if (!mode.tree)
        pollAbortKey();
    while (found) {
        bool listed;
        // One poll per entry before the decision; with the compressed option
        // the probe polls itself (before opening, after closing), and the
        // walker adds its poll only for a file the probe accepted. The count
        // and order of polls is fixed: each takes one typed-ahead code.
        if (runOptions.compressedOnly) {
            listed = probeCompressed(entry, hostDir.view(), compressionKind) && !(entry.attr & kAttrDirectory);
            if (listed)
                pollAbortKey();
        } else {
            pollAbortKey();
            listed = true;
        }
        if (listed && filterAccepts(entry))
            listMatch(mode, entry);
        offerEntry(entry);
        found = platformFindNext(entry);
    }
}

static void walkLevel(const WalkMode &mode) {
    showProgress();
    if (mode.tree)
        subdirectoryPass(mode);
    matchPass(mode);
}

static void startWalk(TextView dirPath, const WalkMode &mode) {
    hostDir.assign(dirPath);
    shownDir.assign(dirPath);
    if (kLongNames && !runOptions.upperCase)
        platformSpellDirectory(shownDir);
    applyTypedDirCase(shownDir);
    maskNames = kLongNames && reportStream.state == kReportOpen && platformIsConsole(reportStream.handle);
    maskControls(shownDir);
    walkLevel(mode);
}

void walkTreeList(TextView dirPath) { startWalk(dirPath, WalkMode{true, false, nullptr, nullptr}); }

void walkTreeDelete(TextView dirPath, FileSize &deletedBytes, MatchCount &deletedCount) {
    startWalk(dirPath, WalkMode{true, true, &deletedBytes, &deletedCount});
}

void scanDirList(TextView dirPath) { startWalk(dirPath, WalkMode{false, false, nullptr, nullptr}); }

void scanDirDelete(TextView dirPath, FileSize &deletedBytes, MatchCount &deletedCount) {
    startWalk(dirPath, WalkMode{false, true, &deletedBytes, &deletedCount});
}
