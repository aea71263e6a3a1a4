// The counts behind "Not searched": each directory or name once, keyed by
// what names it, since every directory is enumerated twice and a walk may
// come back to it for the next file name.
#include "platform/posix/walk/skipped.h"

#include <errno.h>

#include <set>
#include <utility>

#include "platform/platform.h"

static SkipCounts counts;
static std::set<std::string> unsearchable;
static std::set<std::pair<std::pair<dev_t, ino_t>, std::string>> withBackslash;

void noteUnsearchable(int err, const std::string &key) {
    if (err == ENOENT || err == ENOTDIR)
        return;
    if (unsearchable.insert(key).second)
        ++counts.count[err == ENAMETOOLONG ? kSkipTooLong : kSkipUnreadable];
}

void noteBackslashName(dev_t device, ino_t inode, const std::string &name) {
    if (withBackslash.insert(std::make_pair(std::make_pair(device, inode), name)).second)
        ++counts.count[kSkipBackslash];
}

void noteLoop(const std::string &key) {
    if (unsearchable.insert("\\loop\\" + key).second)
        ++counts.count[kSkipLoop];
}

void noteTooLong(const std::string &key) {
    if (unsearchable.insert(key).second)
        ++counts.count[kSkipTooLong];
}

SkipCounts skippedCounts() { return counts; }

void skippedReset() {
    counts = SkipCounts();
    unsearchable.clear();
    withBackslash.clear();
}
