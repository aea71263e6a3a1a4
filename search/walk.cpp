#include "search/search.h"

#include "common/progress.h"
#include "common/run_end.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/walkorder.h"
#include "report/list.h"
#include "report/paging.h"
#include "report/shown.h"

static void showProgress(const Walk &walk) { conProgress(walk.shownDir.view()); }

static TextView fileSpecOf(Walk &walk, TextView tail) {
    walk.searched.assign(walk.hostDir);
    walk.searched.append(tail);
    return walk.searched.view();
}

// A find of the platform's, then the core's check for an end the host asked
// for: a find has no status to give it with.
static bool findFirst(TextView path, FindDetail detail, DirEntry &entry) {
    bool found = platformFindFirst(path, kSearchAll, detail, entry);
    endRunIfAsked();
    return found;
}

static bool findNext(DirEntry &entry) {
    bool found = platformFindNext(entry);
    endRunIfAsked();
    return found;
}

static void walkLevel(Walk &walk);

static void subdirectoryPass(Walk &walk) {
    // Only `entry`, which the find next after the recursion needs, lives on
    // the stack; the buffers are the walk's (see Walk).
    DirEntry entry;
    bool found = findFirst(fileSpecOf(walk, textOf("*.*")), kFindSubdirectories, entry);
    while (found) {
        if (walkEnters(entry)) {
            TextMark hostMark = walk.hostDir.mark();
            TextMark shownMark = walk.shownDir.mark();
            walk.hostDir.append(entry.name);
            walk.hostDir.append('\\');
            showName(walk.shownName, entry, *walk.options);
            walk.shownDir.append(walk.shownName);
            walk.shownDir.append('\\');
            // A path that no longer fits would name this directory again
            // (or a part of its name): walking it could never end. One the
            // host cannot take could be searched, but not reported so that
            // another program can open what it names.
            bool tooLong = walk.hostDir.cut || (kLongNames && walk.hostDir.length > walk.pathRoom);
            if (!tooLong)
                walkLevel(walk);
            walk.hostDir.restore(hostMark);
            walk.shownDir.restore(shownMark);
            if (tooLong)
                platformNoteTooLong(walk.hostDir.view(), entry.name.view());
        }
        // The order of the poll and the find next is fixed per walker, as the
        // original program has it: each poll takes one typed-ahead code, so
        // where the polls fall decides which codes a later question still
        // reads. Deletion finds next first, listing polls first.
        if (walk.deleting) {
            found = findNext(entry);
            pollAbortKey(*walk.report->stream);
        } else {
            pollAbortKey(*walk.report->stream);
            found = findNext(entry);
        }
    }
}

// Hands an entry to the report, once: a listed one with its name as shown,
// and every one as a change target.
static void handOver(Walk &walk, const DirEntry &entry, bool listed, const FileDateTime &when,
                     CompressionKind compression) {
    Match match{&entry, walk.hostDir.view(), walk.shownDir.view(), TextView{"", 0, false}, when, compression, !listed};
    if (listed) {
        showName(walk.shownName, entry, *walk.options);
        match.shownName = walk.shownName.view();
    }
    reportMatch(*walk.report, match);
}

static void matchPass(Walk &walk) {
    const RunOptions &options = *walk.options;
    ReportStream &out = *walk.report->stream;
    DirEntry entry;
    bool found = findFirst(fileSpecOf(walk, walk.pattern), walk.deleting ? kFindForDeletion : kFindFull, entry);
    // A walker that does not descend (a PATH search goes through many
    // directories, most without a match) polls once after the find first,
    // before its result counts: a key typed during a PATH search is seen at
    // every directory, even one with no entry to poll at. Fixed: it must
    // stay ahead of the test of `found`.
    if (!walk.descends)
        pollAbortKey(out);
    while (found) {
        bool listed;
        CompressionKind compression = kCompressionNone;
        // One poll per entry before the decision; with the compressed option
        // the probe polls itself (before opening, after closing), and the
        // walker adds its poll only for a file the probe accepted. The count
        // and order of polls is fixed: each takes one typed-ahead code.
        if (options.compressedOnly) {
            listed = probeCompressed(out, entry, walk.hostDir.view(), walk.probed, compression) &&
                     !(entry.attr & kAttrDirectory);
            if (listed)
                pollAbortKey(out);
        } else {
            pollAbortKey(out);
            listed = true;
        }
        // A path for programs (--null) that the host could not open is not
        // written: the directory holding it counts as beyond the limit.
        if (kLongNames && listed && options.namesForPrograms &&
            walk.hostDir.length + entry.name.length > walk.pathRoom) {
            listed = false;
            platformNoteTooLong(textFirst(walk.hostDir.view(), static_cast<uint16_t>(walk.hostDir.length - 1)),
                                textOf(""));
        }
        FileDateTime when = {};
        listed = listed && filterAccepts(options, entry, when);
        handOver(walk, entry, listed, when, compression);
        found = findNext(entry);
    }
}

static void walkLevel(Walk &walk) {
    showProgress(walk);
    if (walk.descends)
        subdirectoryPass(walk);
    matchPass(walk);
}

void walkAttach(Walk &walk, const RunOptions &options, Report &report) {
    walk.options = &options;
    walk.report = &report;
}

// The walk's record is large (its paths): it is the run's, off the stack,
// which is small on the 16-bit target. A run walks one scope at a time.
static void startWalk(Walk &current, bool descends, TextView dirPath, TextView pattern) {
    const RunOptions &options = *current.options;
    current.descends = descends;
    current.deleting = deletionMode(options);
    current.pattern = pattern;
    current.hostDir.assign(dirPath);
    if (kLongNames)
        current.pathRoom = platformPathRoom(dirPath);
    current.shownDir.assign(dirPath);
    showStartDir(current.shownDir, options);
    // A tree walk tells the platform where it begins and ends (a host may
    // read ahead of it); a scan of one directory has nothing ahead.
    bool told = kPlatformFollowsWalk && descends;
    if (told)
        platformWalkBegins(current.hostDir.view(), pattern, current.deleting ? kFindForDeletion : kFindFull);
    walkLevel(current);
    if (told)
        platformWalkEnds();
}

void walkTree(Walk &walk, TextView dirPath, TextView pattern) { startWalk(walk, true, dirPath, pattern); }

void scanDir(Walk &walk, TextView dirPath, TextView pattern) { startWalk(walk, false, dirPath, pattern); }
