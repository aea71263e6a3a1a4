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

#include "platform/findcursor.h"
#include "platform/heldpatterns.h"
#include "platform/platform.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/errors.h"
#include "platform/posix/walk/listing.h"
#include "platform/posix/process.h"
#include "platform/posix/walk/pseudofs.h"
#include "platform/posix/walk/skipped.h"
#include "platform/posix/walk/readahead.h"
#include "platform/posix/walk/walkahead.h"

// The entry returned, as it was when it was returned (full detail only).
struct FileIdentity {
    uint64_t device;
    uint64_t inode;
    int64_t modified; // nanoseconds
    int64_t changed;  // the status change time, nanoseconds: any rewrite moves it
};
using FindRecord = FindRecordOf<FileIdentity>;

static FindRecord &recordOf(DirEntry &entry) { return findRecordOf<FileIdentity>(entry); }
static const FindRecord &recordOf(const DirEntry &entry) { return findRecordOf<FileIdentity>(entry); }

static HeldPatterns patterns;

// An entry listed but not to be examined (no search permission, an I/O
// error): the directory was not really searched. False, to skip it.
static bool noteUnexamined(Listing &l, int err) {
    if (!l.unreadableNoted && err != ENOENT) {
        l.unreadableNoted = true;
        noteUnsearchable(err, "\\listing\\" + std::to_string(l.device) + ":" + std::to_string(l.inode));
    }
    return false;
}


// The host side of an enumeration over a listing: its names and kinds as
// getdents gave them, a status the read-ahead found, else one asked for.
struct ListingReader {
    Listing &l;

    uint32_t count() const { return static_cast<uint32_t>(l.offsets.size()); }
    TextView name(uint32_t i) const { return nameViewAt(l, i); }

    // The status of the entry at `i` (kDotEntry, kDotDotEntry: "." and
    // ".."), with its attributes. False to skip it: it vanished before it
    // was looked at, or cannot be examined.
    [[gnu::always_inline]] bool examine(uint32_t i, uint8_t flags, FoundDetail<FileIdentity> &d) {
        bool dot = i == kDotEntry || i == kDotDotEntry;
        const char *name = dot ? (i == kDotEntry ? "." : "..") : nameAt(l, i);
        uint8_t kind = dot ? static_cast<uint8_t>(DT_DIR) : l.kinds[i];
        struct stat st;
        bool full = (flags & kFlagFull) != 0;
        // A status a reader of the read-ahead found serves a full enumeration;
        // a deletion's takes its own, whose change time the deletion compares.
        const KnownStatus *known = full && !(flags & kFlagDeletion) && !l.known.empty() ? knownStatus(l, i) : nullptr;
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
            if (kind == DT_UNKNOWN && !dot) // what a later search needs to know
                l.kinds[i] = static_cast<uint8_t>(IFTODT(st.st_mode));
        } else {
            st = {};
            st.st_mode = kind == DT_DIR ? S_IFDIR | S_IWUSR : S_IFREG | S_IWUSR;
        }
        if (known != nullptr && known->error != 0)
            return noteUnexamined(l, known->error);
        if (known != nullptr)
            d.attr = known->attr;
        else if (!(full && !dot))
            d.attr = hostAttributes(st, name);
        else if (!entryAttributes(l.fd, name, st, d.attr))
            return noteUnexamined(l, errno);
        d.time = full ? packDosTime(st.st_mtime) : 0;
        d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<FileSize>(st.st_size);
        d.identity = FileIdentity{st.st_dev, st.st_ino, nanosecondsOf(st.st_mtim), nanosecondsOf(st.st_ctim)};
        return true;
    }

    void returned(uint32_t i, uint8_t, FoundDetail<FileIdentity> &) {
        if (i != kDotEntry && i != kDotDotEntry)
            l.lastReturned = i;
    }
};

static bool advance(DirEntry &entry) {
    FindRecord &s = recordOf(entry);
    Listing *l = findListing(listings, s);
    if (l == nullptr || !ensureOpen(s.listing))
        return false;
    ListingReader reader{*l};
    return advanceFind(s, reader, entry);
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
    startFind<FileIdentity>(entry, static_cast<uint32_t>(listings.size() - 1), listings.back().generation, mask,
                            findFlags(detail, !parts.empty()), pattern);
    noteBackslashNamesMet(listings.back(), *pattern, detail);
    return advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    takePendingSignal();
    return advance(entry);
}

bool locateEntry(const DirEntry &entry, int &dirfd, std::string &name, std::string &hostPath) {
    const FindRecord &s = recordOf(entry);
    uint32_t i = 0;
    const Listing *l = returnedEntry(listings, s, i);
    if (l == nullptr || !ensureOpen(s.listing))
        return false;
    name = nameAt(*l, i);
    if (!textEquals(entry.name.view(), nameViewAt(*l, i)))
        return false;
    dirfd = l->fd;
    hostPath = childPath(hostPathOfListing(s.listing), name.c_str());
    return true;
}

bool entryIsAsReturned(const DirEntry &entry, const struct stat &now, int64_t ownChange) {
    const FindRecord &s = recordOf(entry);
    const FileIdentity &was = s.identity;
    int64_t changed = nanosecondsOf(now.st_ctim);
    if (!(s.flags & kFlagFull))
        return true; // returned without its detail: nothing to hold it to
    return now.st_dev == was.device && now.st_ino == was.inode && nanosecondsOf(now.st_mtim) == was.modified &&
           (changed == was.changed || (ownChange != 0 && changed == ownChange)) && !S_ISDIR(now.st_mode) &&
           static_cast<FileSize>(now.st_size) == entry.size;
}

bool entryIdentity(const DirEntry &entry, uint64_t &device, uint64_t &inode) {
    const FindRecord &s = recordOf(entry);
    device = s.identity.device;
    inode = s.identity.inode;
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
    // The pattern held as the walk's match passes will find it: compiled
    // once for both.
    walkAheadBegin(root, holdPattern(patterns, pattern), detail == kFindForDeletion);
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
