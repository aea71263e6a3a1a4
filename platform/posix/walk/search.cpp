// Find first and find next over the listing cache, and the entry an
// enumeration just returned.
#include "platform/posix/walk/search.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/heldpatterns.h"
#include "platform/platform.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/errors.h"
#include "platform/posix/walk/listing.h"
#include "platform/posix/process.h"
#include "platform/posix/walk/pseudofs.h"
#include "platform/posix/walk/skipped.h"
#include "platform/posix/walk/walkahead.h"

// Which cached directory listing an enumeration reads, and where it stands:
// laid out in the entry's opaque state, which the core only copies.
struct FindRecord {
    uint32_t listing;    // which cached directory listing
    uint32_t generation; // that listing's generation, to detect reuse
    uint32_t index;      // next entry to examine
    uint8_t mask;        // attribute mask of the search
    uint8_t flags;
    const NamePattern *pattern; // compiled at the find first, held until the searches are reset
    // The entry returned, as it was when it was returned (full detail only).
    uint64_t device;
    uint64_t inode;
    int64_t modified; // nanoseconds
    int64_t changed;  // the status change time, nanoseconds: any rewrite moves it
};
static_assert(sizeof(FindRecord) <= sizeof(FindState), "the find record fits the entry's state");
static_assert(alignof(FindRecord) <= alignof(FindState), "the entry's state is aligned for the record");

static FindRecord &recordOf(DirEntry &entry) { return *reinterpret_cast<FindRecord *>(entry.state.bytes); }
static const FindRecord &recordOf(const DirEntry &entry) {
    return *reinterpret_cast<const FindRecord *>(entry.state.bytes);
}

// FindRecord.flags
enum : uint8_t { kFlagFull = 1, kFlagDots = 2, kFlagDeletion = 4 };

static HeldPatterns patterns;

// A name of a listing as text, its length known from where the next starts.
static TextView nameViewAt(const Listing &l, uint32_t i) {
    size_t end = i + 1 < l.offsets.size() ? l.offsets[i + 1] : l.names.size();
    return TextView{nameAt(l, i), static_cast<uint16_t>(end - 1 - l.offsets[i]), false};
}

// An entry listed but not to be examined (no search permission, an I/O
// error): the directory was not really searched. False, to skip it.
static bool noteUnexamined(Listing &l, int err) {
    if (!l.unreadableNoted && err != ENOENT) {
        l.unreadableNoted = true;
        noteUnsearchable(err, "\\listing\\" + std::to_string(l.device) + ":" + std::to_string(l.inode));
    }
    return false;
}

// Fills the entry for the name at virtual position `at` (0 and 1 are "."
// and ".." where the directory has them). False to skip it: it does not
// match, the mask leaves it out, or it vanished before it was looked at.
static bool fillEntry(Listing &l, const NamePattern &pattern, DirEntry &entry, uint32_t at) {
    FindRecord &s = recordOf(entry);
    bool dots = (s.flags & kFlagDots) != 0;
    uint32_t first = dots ? 2 : 0;
    const char *name = at < first ? (at == 0 ? "." : "..") : nameAt(l, at - first);
    TextView view = at < first ? textOf(name) : nameViewAt(l, at - first);
    if (!namePatternMatches(pattern, view))
        return false;
    uint8_t kind = at < first ? static_cast<uint8_t>(DT_DIR) : l.kinds[at - first];
    struct stat st;
    bool full = (s.flags & kFlagFull) != 0;
    // A status a reader of the read-ahead found serves a full enumeration;
    // a deletion's takes its own, whose change time the deletion compares.
    const KnownStatus *known =
        full && !(s.flags & kFlagDeletion) && !l.known.empty() ? knownStatus(l, at < first ? (at == 0 ? kDotEntry : kDotDotEntry) : at - first)
                                 : nullptr;
    if (known != nullptr) {
        st = {};
        st.st_dev = static_cast<dev_t>(known->device);
        st.st_ino = static_cast<ino_t>(known->inode);
        st.st_mode = known->mode;
        st.st_size = known->size;
        st.st_mtim.tv_sec = known->modified;
        st.st_mtim.tv_nsec = known->modifiedNs;
    } else if (full || kind == DT_UNKNOWN) {
        if (fstatat(l.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return noteUnexamined(l, errno);
        if (kind == DT_UNKNOWN && at >= first) // what a later search needs to know
            l.kinds[at - first] = static_cast<uint8_t>(IFTODT(st.st_mode));
    } else {
        st = {};
        st.st_mode = kind == DT_DIR ? S_IFDIR | S_IWUSR : S_IFREG | S_IWUSR;
    }
    if (known != nullptr && known->error != 0)
        return noteUnexamined(l, known->error);
    if (known != nullptr)
        entry.attr = known->attr;
    else if (!(full && at >= first))
        entry.attr = hostAttributes(st, name);
    else if (!entryAttributes(l.fd, name, st, entry.attr))
        return noteUnexamined(l, errno);
    if (!full)
        entry.attr &= kAttrDirectory | kAttrHidden;
    if (entry.attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~s.mask)
        return false;
    entry.time = full ? packDosTime(st.st_mtime) : 0;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    entry.size = full && !S_ISDIR(st.st_mode) ? static_cast<FileSize>(st.st_size) : 0;
    entry.name.assign(view);
    if (at >= first)
        l.lastReturned = at - first;
    return true;
}

static bool advance(DirEntry &entry) {
    FindRecord &s = recordOf(entry);
    if (s.listing >= listings.size() || listings[s.listing].generation != s.generation || !ensureOpen(s.listing))
        return false;
    Listing &l = listings[s.listing];
    uint32_t count = static_cast<uint32_t>(l.offsets.size()) + ((s.flags & kFlagDots) ? 2 : 0);
    while (s.index < count) {
        uint32_t at = s.index++;
        if (fillEntry(l, *s.pattern, entry, at))
            return true;
    }
    return false;
}

// The read-ahead of the tree walk the core told of starts at the walk's
// first search, the subdirectory pass of its root, from the root's listing;
// it ends where the walk tells its end.
static void followWalk(TextView dir, FindDetail detail) {
    if (!walkAheadAtRoot(dir, detail == kFindSubdirectories))
        return;
    Listing &top = listings.back();
    if (top.canonical.empty())
        return;
    std::vector<std::string> subdirectories;
    for (uint32_t i = 0; i < top.offsets.size(); ++i) {
        unsigned char kind = top.kinds[i];
        if (walkWouldEnter(top.fd, top.canonical, nameAt(top, i), kind))
            subdirectories.emplace_back(nameAt(top, i));
        top.kinds[i] = kind;
    }
    if (subdirectories.empty())
        return;
    walkAheadStart(top.fd, top.canonical, subdirectories, top.shortReadEnds);
    if (walkAheadActive())
        top.relative = ".";
}

// True, and the top listing dropped, when its directory is one of those
// below it on the stack, the directories the walk is inside (a bind mount
// of one of them further down): entering it would walk that tree again,
// and a deletion would meet the same files twice. Counted once for it.
static bool insideItself() {
    const Listing &top = listings.back();
    for (size_t k = 0; k + 1 < listings.size() && top.inode != 0; ++k) {
        const Listing &l = listings[k];
        if (l.device == top.device && l.inode == top.inode) {
            noteLoop(hostPathOfListing(listings.size() - 1));
            popListing();
            return true;
        }
    }
    return false;
}

// The names holding a backslash that this search would have met: those its
// pattern matches, and on a walk's subdirectory pass the directories, which
// the walk would have entered. A name no search could meet is no loss.
static void noteBackslashNamesMet(const Listing &l, const NamePattern &pattern, FindDetail detail) {
    size_t at = 0;
    for (uint8_t kind : l.backslashKinds) {
        std::string name(l.backslashNames.c_str() + at);
        at += name.size() + 1;
        bool met = detail == kFindSubdirectories
                       ? kind == DT_DIR || kind == DT_UNKNOWN
                       : namePatternMatches(pattern, TextView{name.data(), static_cast<uint16_t>(name.size()), false});
        if (met)
            noteBackslashName(l.device, l.inode, name);
    }
}

bool platformFindFirst(TextView fileSpec, uint8_t mask, FindDetail detail, DirEntry &entry) {
    takePendingSignal();
    // The directory part of a search path and the pattern after it.
    size_t start = nameStart(fileSpec);
    if (fileSpec.cut) { // the directory fits, the pattern behind it no longer does
        noteUnsearchable(ENAMETOOLONG, "\\cut\\" + std::string(fileSpec.data, start));
        return false;
    }
    char drive = 0;
    PathParts parts;
    if (!splitDosPath(fileSpec.data, start, drive, parts))
        return false;
    // The status read for every match is the identity too.
    bool full = detail == kFindFull || detail == kFindForDeletion;
    if (!listingFor(drive, parts, full, detail == kFindForDeletion) || insideItself())
        return false;
    followWalk(TextView{fileSpec.data, static_cast<uint16_t>(start), false}, detail);
    const NamePattern *pattern = holdSearchPattern(patterns, fileSpec);
    if (pattern == nullptr)
        return false;
    FindRecord &s = recordOf(entry);
    s = FindRecord();
    s.listing = static_cast<uint32_t>(listings.size() - 1);
    s.generation = listings.back().generation;
    s.mask = mask;
    s.flags = static_cast<uint8_t>((full ? kFlagFull : 0) | (parts.empty() ? 0 : kFlagDots) |
                                   (detail == kFindForDeletion ? kFlagDeletion : 0));
    s.pattern = pattern;
    noteBackslashNamesMet(listings.back(), *pattern, detail);
    return advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    takePendingSignal();
    return advance(entry);
}

bool locateEntry(const DirEntry &entry, int &dirfd, std::string &name, std::string &hostPath) {
    const FindRecord &s = recordOf(entry);
    if (s.listing >= listings.size() || listings[s.listing].generation != s.generation || s.index == 0)
        return false;
    uint32_t first = (s.flags & kFlagDots) ? 2 : 0;
    if (s.index - 1 < first || !ensureOpen(s.listing))
        return false;
    const Listing &l = listings[s.listing];
    name = nameAt(l, s.index - 1 - first);
    if (!textEquals(entry.name.view(), textOf(name.c_str())))
        return false;
    dirfd = l.fd;
    hostPath = hostPathOfListing(s.listing);
    hostPath += hostPath.back() == '/' ? name : "/" + name;
    return true;
}

bool entryIsAsReturned(const DirEntry &entry, const struct stat &now, int64_t ownChange) {
    const FindRecord &s = recordOf(entry);
    int64_t modified = static_cast<int64_t>(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec;
    int64_t changed = static_cast<int64_t>(now.st_ctim.tv_sec) * 1000000000 + now.st_ctim.tv_nsec;
    if (!(s.flags & kFlagFull))
        return true; // returned without its detail: nothing to hold it to
    return now.st_dev == s.device && now.st_ino == s.inode && modified == s.modified &&
           (changed == s.changed || (ownChange != 0 && changed == ownChange)) && !S_ISDIR(now.st_mode) &&
           static_cast<FileSize>(now.st_size) == entry.size;
}

bool entryIdentity(const DirEntry &entry, uint64_t &device, uint64_t &inode) {
    const FindRecord &s = recordOf(entry);
    device = s.device;
    inode = s.inode;
    return (s.flags & kFlagFull) != 0;
}

SearchCounters searchCounters() {
    SearchCounters c = SearchCounters();
    c.directoriesRead = listingsRead();
    c.listingsCached = listings.size();
    c.descriptorsOpen = 0;
    for (const Listing &l : listings)
        c.descriptorsOpen += l.fd >= 0 ? 1 : 0;
    return c;
}

void searchReset() {
    walkAheadStop();
    listingsDrop();
    skippedReset();
    dropHeldPatterns(patterns);
}

// A subdirectory the walker leaves out because its DOS path no longer fits:
// it leaves the read-ahead's plan too.
void platformNoteTooLong(TextView dir, TextView name) {
    noteTooLong("\\too long\\" + std::string(dir.data, dir.length) + std::string(name.data, name.length));
    walkAheadLeave(dir, name);
}

void platformWalkBegins(TextView root, TextView pattern, FindDetail detail) {
    walkAheadBegin(root, pattern, detail == kFindForDeletion);
}

void platformWalkEnds() { walkAheadStop(); }

// The host path of a directory is the drive's root and current directory
// followed by what the DOS path adds below its start: the difference in
// length stays the same through a walk.
uint16_t platformPathRoom(TextView startDir) {
    char drive = 0;
    PathParts parts;
    if (!splitDosPath(startDir.data, startDir.length, drive, parts))
        return kPathCapacity;
    std::string host = hostPathOf(drive, parts);
    long hostLength = static_cast<long>(host.size()) + (host.back() == '/' ? 0 : 1); // with its separator, as the DOS path
    long room = kPathCapacity - (hostLength - static_cast<long>(startDir.length));
    return static_cast<uint16_t>(room < 0 ? 0 : room > kPathCapacity ? kPathCapacity : room);
}

void platformSkipped(SkipCounts &out) { out = skippedCounts(); }
