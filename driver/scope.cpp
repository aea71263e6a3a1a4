#include "driver/scope.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "search/search.h"

static void searchAllDrives(TextView pattern, const RunOptions &options, MatchSink &sink) {
    static Text scopeDir;
    platformSearchDrivesApart(true);
    for (uint8_t drive = 3; drive <= 26; ++drive) {
        FileSize answer = deletionMode(options) ? platformDriveSize(drive) : platformDriveFreeSpace(drive);
        if (answer == kNoSuchDrive)
            continue;
        scopeDir.clear();
        scopeDir.append(static_cast<char>(64 + drive));
        scopeDir.append(":\\");
        walkTree(scopeDir.view(), pattern, options, sink);
    }
    platformSearchDrivesApart(false);
}

static void searchFolder(TextView dir, TextView pattern, const RunOptions &options, MatchSink &sink, bool tree) {
    if (tree)
        walkTree(dir, pattern, options, sink);
    else
        scanDir(dir, pattern, options, sink);
}

// Each folder a typed directory names is a scope of its own (case twins
// are two), searched and shown in its own spelling. DOS resolves the typed
// text itself.
static void searchFolders(TextView typed, TextView pattern, const RunOptions &options, MatchSink &sink, bool tree) {
    if constexpr (kLongNames) {
        static PathText folder;
        for (uint16_t which = 0; platformTypedFolder(typed, which, folder); ++which)
            searchFolder(folder.view(), pattern, options, sink, tree);
    } else {
        searchFolder(typed, pattern, options, sink, tree);
    }
}

static void searchPathItems(TextView pattern, const RunOptions &options, MatchSink &sink) {
    static Text pathList;
    static Text scopeDir;
    platformGetEnv("PATH", pathList);
    if (pathList.empty()) {
        conLineEnd();
        conText("PATH environment variable not set!");
        conLineEnd();
        terminate(0);
    }
    while (!pathList.empty()) {
        uint16_t n = 0;
        while (n < pathList.length && pathList.at(n) != ';')
            ++n;
        // An empty item (";;" or a leading ";") names nothing: skip it.
        if (n > 0) {
            scopeDir.assign(textFirst(pathList.view(), n));
            if (scopeDir.last() != '\\')
                scopeDir.append('\\');
            searchFolders(scopeDir.view(), pattern, options, sink, false);
        }
        pathList.dropFirst(n < pathList.length ? static_cast<uint16_t>(n + 1) : n);
    }
}

void searchSpecScope(const SearchSpec &spec, const RunOptions &options, MatchSink &sink) {
    TextView pattern = spec.pattern.view();
    if (options.allDrives)
        searchAllDrives(pattern, options, sink);
    else if (options.searchPath)
        searchPathItems(pattern, options, sink);
    else
        searchFolders(spec.dir.view(), pattern, options, sink, true);
}
