#include "driver/driver.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "platform/platform.h"
#include "search/search.h"

static void walkTree(TextView dir) {
    if (deletionMode())
        walkTreeDelete(dir, runTotals.deletedBytes, runTotals.deletedCount);
    else
        walkTreeList(dir);
}

static void scanDir(TextView dir) {
    if (deletionMode())
        scanDirDelete(dir, runTotals.deletedBytes, runTotals.deletedCount);
    else
        scanDirList(dir);
}

static void searchAllDrives() {
    static Text scopeDir;
    platformSearchDrivesApart(true);
    for (uint8_t drive = 3; drive <= 26; ++drive) {
        FileSize answer = deletionMode() ? platformDriveSize(drive) : platformDriveFreeSpace(drive);
        if (answer == -1)
            continue;
        scopeDir.clear();
        scopeDir.append(static_cast<char>(64 + drive));
        scopeDir.append(":\\");
        walkTree(scopeDir.view());
    }
    platformSearchDrivesApart(false);
}

static void searchPathItems() {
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
            scanDir(scopeDir.view());
        }
        pathList.dropFirst(n < pathList.length ? static_cast<uint16_t>(n + 1) : n);
    }
}

void searchSpecScope(TextView dir) {
    if (runOptions.allDrives)
        searchAllDrives();
    else if (runOptions.searchPath)
        searchPathItems();
    else
        walkTree(dir);
}
