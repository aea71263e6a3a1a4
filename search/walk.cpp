#include "search/search.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/chdir.h"
#include "report/list.h"
#include "report/paging.h"
#include "report/shown.h"

// A walk differs from another in two ways: whether it descends, and whether
// it deletes. The directory being walked is kept once for the whole walk
// rather than per level: as the platform names it, and in the case of the
// run for what is shown. A level appends its subdirectory and goes back on
// return, so the depth of a walk costs one entry record and one reference
// per level.
struct Walk {
    bool tree;
    bool deleting;
    TextView pattern;
    const RunOptions *options;
    MatchSink *sink;
    PathText hostDir;
    PathText shownDir;
};

// The longest hostDir whose host path the host takes (long names only).
static uint16_t pathRoom;

static void showProgress(const Walk &walk) { conProgress(walk.shownDir.view()); }

// A directory and the pattern searched in it. DOS cuts the two together to
// its 79 characters; a host with long names has room for a whole pattern
// behind the longest directory, so that only a directory's own path can
// pass the limit, never the length of what is looked for.
typedef BoundedString<kLongNames ? kPathCapacity + kPatternCapacity : kPathCapacity> SearchPathText;

static void searchPath(const Walk &walk, SearchPathText &path, TextView tail) {
    path.assign(walk.hostDir);
    path.append(tail);
}

static void walkLevel(Walk &walk);

static void subdirectoryPass(Walk &walk) {
    DirEntry entry;
    // Function-local statics keep large buffers off the stack, which is
    // small on the 16-bit target. This function recurses (through
    // walkLevel), so no static may still be needed after that call: each is
    // filled and used up before it. Only `entry`, which the find next after
    // the recursion needs, lives on the stack.
    static SearchPathText path;
    searchPath(walk, path, textOf("*.*"));
    bool found = platformFindFirst(path.view(), kSearchAll, kFindSubdirectories, entry);
    while (found) {
        if (entry.name.at(0) != '.' && (entry.attr & kAttrDirectory)) {
            TextMark hostMark = walk.hostDir.mark();
            TextMark shownMark = walk.shownDir.mark();
            walk.hostDir.append(entry.name);
            walk.hostDir.append('\\');
            static NameText shownName;
            showName(shownName, entry, *walk.options);
            walk.shownDir.append(shownName);
            walk.shownDir.append('\\');
            // A path that no longer fits would name this directory again
            // (or a part of its name): walking it could never end. One the
            // host cannot take could be searched, but not reported so that
            // another program can open what it names.
            bool tooLong = walk.hostDir.cut || (kLongNames && walk.hostDir.length > pathRoom);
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
            found = platformFindNext(entry);
            pollAbortKey(*walk.sink);
        } else {
            pollAbortKey(*walk.sink);
            found = platformFindNext(entry);
        }
    }
}

// Hands a match to the sink, with its name as shown.
static void handOver(Walk &walk, const DirEntry &entry, const FileDateTime &when, CompressionKind compression) {
    static NameText shownName;
    showName(shownName, entry, *walk.options);
    Match match{&entry, walk.hostDir.view(), walk.shownDir.view(), shownName.view(), when, compression};
    reportMatch(*walk.sink, match);
}

static void matchPass(Walk &walk) {
    const RunOptions &options = *walk.options;
    MatchSink &sink = *walk.sink;
    DirEntry entry;
    static SearchPathText path;
    searchPath(walk, path, walk.pattern);
    bool found = platformFindFirst(path.view(), kSearchAll, walk.deleting ? kFindForDeletion : kFindFull, entry);
    // A walker that does not descend (a PATH search goes through many
    // directories, most without a match) polls once after the find first,
    // before its result counts: a key typed during a PATH search is seen at
    // every directory, even one with no entry to poll at. Fixed: it must
    // stay ahead of the test of `found`.
    if (!walk.tree)
        pollAbortKey(sink);
    while (found) {
        bool listed;
        CompressionKind compression = kCompressionNone;
        // One poll per entry before the decision; with the compressed option
        // the probe polls itself (before opening, after closing), and the
        // walker adds its poll only for a file the probe accepted. The count
        // and order of polls is fixed: each takes one typed-ahead code.
        if (options.compressedOnly) {
            listed = probeCompressed(sink, entry, walk.hostDir.view(), compression) && !(entry.attr & kAttrDirectory);
            if (listed)
                pollAbortKey(sink);
        } else {
            pollAbortKey(sink);
            listed = true;
        }
        // A path for programs (--null) that the host could not open is not
        // written: the directory holding it counts as beyond the limit.
        if (kLongNames && listed && options.namesForPrograms &&
            walk.hostDir.length + entry.name.length > pathRoom) {
            listed = false;
            platformNoteTooLong(textFirst(walk.hostDir.view(), static_cast<uint16_t>(walk.hostDir.length - 1)),
                                textOf(""));
        }
        FileDateTime when;
        if (listed && filterAccepts(options, entry, when))
            handOver(walk, entry, when, compression);
        offerEntry(sink, entry, walk.hostDir.view());
        found = platformFindNext(entry);
    }
}

static void walkLevel(Walk &walk) {
    showProgress(walk);
    if (walk.tree)
        subdirectoryPass(walk);
    matchPass(walk);
}

// The walk's record is large (two paths): it is kept off the stack, which is
// small on the 16-bit target. A run walks one scope at a time.
static Walk current;

static void startWalk(bool tree, TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink) {
    current.tree = tree;
    current.deleting = deletionMode(options);
    current.pattern = pattern;
    current.options = &options;
    current.sink = &sink;
    current.hostDir.assign(dirPath);
    if (kLongNames)
        pathRoom = platformPathRoom(dirPath);
    current.shownDir.assign(dirPath);
    showStartDir(current.shownDir, options);
    walkLevel(current);
}

void walkTree(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink) {
    startWalk(true, dirPath, pattern, options, sink);
}

void scanDir(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink) {
    startWalk(false, dirPath, pattern, options, sink);
}
