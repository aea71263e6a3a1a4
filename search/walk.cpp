#include "search/search.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/chdir.h"
#include "report/list.h"
#include "report/paging.h"

// A walk differs from another in two ways: whether it descends, and whether
// it deletes. The directory being walked is kept once for the whole walk
// rather than per level: as the platform names it, and in the case of the
// run for what is shown. A level appends its subdirectory and goes back on
// return, so the depth of a walk costs one entry record and one reference
// per level.
struct Walk {
    bool tree;
    bool deleting;
    bool maskNames; // the report is on the terminal (see maskControls)
    TextView pattern;
    const RunOptions *options;
    MatchSink *sink;
    PathText hostDir;
    PathText shownDir;
};

static void showProgress(const Walk &walk) { conProgress(walk.shownDir.view()); }

// A report on the terminal shows a control character of a name as "?": a
// host name may hold any of them, and none may move the cursor or start a
// line of its own. A file or a pipe gets the names byte for byte.
template <uint16_t N> static void maskControls(const Walk &walk, BoundedString<N> &text) {
    for (uint16_t i = 0; walk.maskNames && i < text.length; ++i)
        if (static_cast<uint8_t>(text.text[i]) < 32 || text.text[i] == 127)
            text.text[i] = '?';
}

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
            shownName.assign(entry.name);
            applyRunCase(shownName, walk.options->upperCase);
            maskControls(walk, shownName);
            walk.shownDir.append(shownName);
            walk.shownDir.append('\\');
            // A path that no longer fits would name this directory again
            // (or a part of its name): walking it could never end.
            bool tooLong = walk.hostDir.cut;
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

// Hands a match to the sink, with its name in the case of the run.
static void handOver(Walk &walk, const DirEntry &entry, const FileDateTime &when, CompressionKind compression) {
    static NameText shownName;
    shownName.assign(entry.name);
    applyRunCase(shownName, walk.options->upperCase);
    maskControls(walk, shownName);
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
    current.shownDir.assign(dirPath);
    if (kLongNames && !options.upperCase)
        platformSpellDirectory(current.shownDir);
    applyTypedDirCase(current.shownDir, options.upperCase);
    const ReportStream &report = *sink.stream;
    current.maskNames = kLongNames && report.state == kReportOpen && platformIsConsole(report.handle);
    maskControls(current, current.shownDir);
    walkLevel(current);
}

void walkTree(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink) {
    startWalk(true, dirPath, pattern, options, sink);
}

void scanDir(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink) {
    startWalk(false, dirPath, pattern, options, sink);
}
