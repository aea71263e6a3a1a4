/*
 * Runs one prepared search over the places the options select and hands each directory to the
 * walk, which the caller must have attached to the options beforehand. Drive roots and typed
 * directories are searched with their whole tree, PATH items without descending. The texts in the
 * shared scope state are rebuilt for every search, and the walk gets views into them, so they must
 * stay unchanged until it returns.
 */
#include "driver/scope.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "search/search.h"

static void searchAllDrives(ScopeState &scope, TextView pattern) {
    const RunOptions &options = *scope.walk.options;
    Text &scopeDir = scope.scopeDir;
    platformSearchDrivesApart(true);
    // Drive numbers count from A as 1: 64 + 3 gives 'C', 64 + 26 gives 'Z'.
    for (uint8_t drive = 3; drive <= 26; ++drive) {
        // Here the answer only decides whether the drive is skipped.
        FileSize answer = deletionMode(options) ? platformDriveSize(drive) : platformDriveFreeSpace(drive);
        if (answer == kNoSuchDrive)
            continue;
        scopeDir.clear();
        scopeDir.append(static_cast<char>(64 + drive));
        scopeDir.append(":\\");
        walkTree(scope.walk, scopeDir.view(), pattern);
    }
    platformSearchDrivesApart(false);
}

static void searchFolder(Walk &walk, TextView dir, TextView pattern, bool descends) {
    if (descends)
        walkTree(walk, dir, pattern);
    else
        scanDir(walk, dir, pattern);
}

// Each folder a typed directory names is a scope of its own (case twins
// are two), searched and shown in its own spelling. DOS resolves the typed
// text itself.
static void searchFolders(ScopeState &scope, TextView typed, TextView pattern, bool descends) {
    if constexpr (kLongNames) {
        // If no folder answers to the typed text, the loop ends at once and nothing is searched.
        for (uint16_t which = 0; platformTypedFolder(typed, which, scope.folder); ++which)
            searchFolder(scope.walk, scope.folder.view(), pattern, descends);
    } else {
        searchFolder(scope.walk, typed, pattern, descends);
    }
}

// Uses up the list from the front, so PATH is read afresh for each file name.
static void searchEachPathItem(ScopeState &scope, TextView pattern) {
    Text &pathList = scope.pathList;
    Text &scopeDir = scope.scopeDir;
    platformGetEnv("PATH", pathList);
    if (pathList.empty()) {
        conLineEnd();
        conText("PATH environment variable not set!");
        conLineEnd();
        endRun(0);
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
            searchFolders(scope, scopeDir.view(), pattern, false);
        }
        // The semicolon goes with its item; the last item has none. "C:\A;D:\B" drops 5
        // characters, then 4, and the empty list ends the loop.
        pathList.dropFirst(n < pathList.length ? static_cast<uint16_t>(n + 1) : n);
    }
}

void searchSpecScope(ScopeState &scope, const SearchSpec &spec) {
    const RunOptions &options = *scope.walk.options;
    TextView pattern = spec.pattern.view();
    // With both options set, all drives win over PATH.
    if (options.allDrives)
        searchAllDrives(scope, pattern);
    else if (options.usePath)
        searchEachPathItem(scope, pattern);
    else
        searchFolders(scope, spec.dir.view(), pattern, true);
}
