#include "platform/posix/walk/listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/namematch.h"
#include "platform/platform.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/errors.h"
#include "platform/posix/process.h"
#include "platform/posix/walk/pseudofs.h"
#include "platform/posix/walk/readahead.h"
#include "platform/posix/walk/skipped.h"
#include "platform/posix/walk/mounttable.h"
#include "platform/posix/walk/nolink.h"
#include "platform/posix/walk/walkahead.h"
#include "platform/samename.h"

// Listings nearest the top of the stack that keep their directory open.
enum : size_t { kOpenListings = 16 };


std::vector<Listing> listings;
static uint32_t generations;
static unsigned long directoriesRead;
// The last directory that could not be opened was refused on purpose (a
// pseudo file system), not by the host.
static bool refusedOnPurpose;

static bool sameIdentity(int fd, const Listing &l) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == l.device && st.st_ino == l.inode;
}

std::string hostPathOfListing(size_t k) {
    PathParts parts;
    for (size_t i = 0; i <= k; ++i)
        parts.insert(parts.end(), listings[i].real.begin(), listings[i].real.end());
    return hostPathOf(listings[k].drive, parts);
}

// Opens a listing's directory again through ".." from the listing above it,
// when that one is open: the walk's way back up.
static int reopenFromAbove(size_t k) {
    if (k + 1 >= listings.size() || listings[k + 1].fd < 0)
        return -1;
    std::string up;
    for (size_t i = 0; i < listings[k + 1].real.size(); ++i)
        up += i ? "/.." : "..";
    return openat(listings[k + 1].fd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens it from the nearest open listing below it, or from the drive's
// root, by the host's names.
static int reopenFromBelow(size_t k) {
    size_t base = k;
    while (base > 0 && listings[base - 1].fd < 0)
        --base;
    int fd = base > 0 ? dup(listings[base - 1].fd) : open(driveRoot(listings[k].drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = base; fd >= 0 && i <= k; ++i) {
        for (size_t j = 0; fd >= 0 && j < listings[i].real.size(); ++j) {
            int next = openat(fd, listings[i].real[j].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
        }
    }
    if (fd >= 0) {
        int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = readable;
    }
    return fd;
}

// A listing's directory opened again; it must still be the same directory
// (a way through a link, or a directory moved meanwhile, is not taken).
static bool reopen(size_t k) {
    for (int way = 0; way < 2 && listings[k].fd < 0; ++way) {
        int fd = way == 0 ? reopenFromAbove(k) : reopenFromBelow(k);
        if (fd >= 0 && !sameIdentity(fd, listings[k])) {
            close(fd);
            fd = -1;
        }
        listings[k].fd = fd;
    }
    return listings[k].fd >= 0;
}

bool ensureOpen(size_t k) { return listings[k].fd >= 0 || reopen(k); }

// Drops the top listing; the one under it, now on top, is opened again
// through ".." while the top is still open.
void popListing() {
    if (listings.size() > 1)
        ensureOpen(listings.size() - 2);
    if (listings.back().fd >= 0)
        walkAheadClose(listings.back().fd);
    listings.pop_back();
}

// Keeps listings on the stack only while each is an ancestor of (or is)
// the directory `parts` of `drive`; returns how many components the
// remaining ones cover.
static size_t keepAncestors(char drive, const PathParts &parts) {
    size_t covered = 0;
    size_t k = 0;
    for (; k < listings.size(); ++k) {
        const Listing &l = listings[k];
        if (l.drive != drive || covered + l.typed.size() > parts.size())
            break;
        bool same = true;
        for (size_t i = 0; same && i < l.typed.size(); ++i) {
            const std::string &p = parts[covered + i];
            same = p == l.typed[i] || p == l.real[i];
        }
        if (!same)
            break;
        covered += l.typed.size();
    }
    while (listings.size() > k)
        popListing();
    return covered;
}

// The index of `typed` in a listing: the exact name first, then a name that
// equals it by the case rule. -1 when there is none.
static long findInListing(const Listing &l, const std::string &typed) {
    if (l.lastReturned < l.offsets.size() && typed == nameAt(l, l.lastReturned))
        return l.lastReturned;
    for (uint32_t i = 0; i < l.offsets.size(); ++i)
        if (typed == nameAt(l, i))
            return i;
    for (uint32_t i = 0; i < l.offsets.size(); ++i)
        if (l.kinds[i] != DT_REG && typed.size() <= kTextCapacity &&
            sameNameFolded(TextView{typed.data(), static_cast<uint16_t>(typed.size()), false}, nameViewAt(l, i)))
            return i;
    return -1;
}

// Refuses a directory on a pseudo file system before it is opened, where
// its name is known, so that an automounter is not woken by the look.
static bool refusedBeforeOpen(int dirfd, const char *name, int flags) {
    struct stat st;
    bool unknown = false;
    int how = AT_NO_AUTOMOUNT | ((flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0);
    return fstatat(dirfd, name, &st, how) == 0 && onPseudoFileSystem(st, unknown);
}

// Opens the next component below `dirfd` for a path: through the parent's
// listing when there is one (a real directory is opened without following a
// link put in its place), else by the host's lookup.
static int openPart(int dirfd, const Listing *parent, const std::string &typed, std::string &real, int flags,
                    bool last) {
    long i = parent != nullptr ? findInListing(*parent, typed) : -1;
    if (i < 0)
        return openSubdirectory(dirfd, typed, real, flags);
    real = nameAt(*parent, static_cast<uint32_t>(i));
    if (parent->kinds[i] == DT_DIR)
        flags |= O_NOFOLLOW;
    if (last && refusedBeforeOpen(dirfd, real.c_str(), flags)) {
        refusedOnPurpose = true;
        errno = EPERM;
        return -1;
    }
    return openat(dirfd, real.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
}

// Opens the directory `parts[from..]` below the top listing (or the drive's
// root), for reading. `real` gets the host's names of those components.
static int openTarget(char drive, const PathParts &parts, size_t from, PathParts &real) {
    const Listing *parent = listings.empty() ? nullptr : &listings.back();
    if (parent != nullptr && !ensureOpen(listings.size() - 1))
        return -1;
    // The parent's descriptor stays the parent's; the ones opened here are closed as the path goes on.
    int fd = parent != nullptr ? parent->fd : open(driveRoot(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool owned = parent == nullptr;
    for (size_t i = from; fd >= 0 && i < parts.size(); ++i) {
        std::string name;
        bool last = i + 1 == parts.size();
        int next = openPart(fd, i == from ? parent : nullptr, parts[i], name, last ? O_RDONLY : O_PATH, last);
        int err = errno;
        if (owned)
            close(fd);
        fd = next;
        owned = true;
        errno = err;
        real.push_back(name);
    }
    if (fd >= 0 && parts.size() == from) { // the directory is the base itself: open it for reading
        int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (owned)
            close(fd);
        fd = readable;
    }
    return fd;
}

// True when the open directory lies on a pseudo file system.
static bool refusedAfterOpen(int fd, const struct stat &st) {
    bool unknown = false;
    return onPseudoFileSystem(st, unknown) || (unknown && pseudoFileSystemOfFd(fd));
}

static KnownStatus knownOf(uint32_t entry, const ReadAheadStatus &s) {
    return KnownStatus{entry, s.mode, s.attr, s.modifiedNs, s.error, s.modified, s.size, s.device, s.inode};
}

// Reads every entry of a freshly opened directory once: names (not "." and
// "..", nor names DOS could not show) and their kinds, and the statuses a
// reader found for them (in the order of their records).
static void addRecords(Listing &l, const char *records, size_t size,
                       const std::vector<ReadAheadStatus> *statuses = nullptr) {
    size_t next = 0;
    KnownStatus dots[2];
    bool dotsKnown[2] = {false, false};
    forEachDirectoryRecord(records, size, [&](const struct dirent64 &e) {
        const char *name = e.d_name;
        size_t length = strlen(name);
        const ReadAheadStatus *status = nullptr;
        if (statuses != nullptr) {
            uint32_t at = static_cast<uint32_t>(reinterpret_cast<const char *>(&e) - records);
            while (next < statuses->size() && (*statuses)[next].record < at)
                ++next;
            if (next < statuses->size() && (*statuses)[next].record == at)
                status = &(*statuses)[next];
        }
        if (isDotEntry(TextView{name, static_cast<uint16_t>(length), false})) {
            bool dotDot = name[1] == '.';
            if (status != nullptr) {
                dots[dotDot] = knownOf(dotDot ? kDotDotEntry : kDotEntry, *status);
                dotsKnown[dotDot] = true;
            }
            return;
        }
        if (length > kNameCapacity)
            return;
        if (strchr(name, '\\')) {
            l.backslashNames.append(name, length + 1);
            l.backslashKinds.push_back(e.d_type);
            return;
        }
        if (status != nullptr)
            l.known.push_back(knownOf(static_cast<uint32_t>(l.offsets.size()), *status));
        l.offsets.push_back(static_cast<uint32_t>(l.names.size()));
        l.names.append(name, length + 1);
        l.kinds.push_back(e.d_type);
        l.inodes.push_back(e.d_ino);
    });
    for (int i = 0; i < 2; ++i)
        if (dotsKnown[i])
            l.known.push_back(dots[i]);
}

const KnownStatus *knownStatus(const Listing &l, uint32_t entry) {
    auto at = std::lower_bound(l.known.begin(), l.known.end(), entry,
                               [](const KnownStatus &k, uint32_t e) { return k.entry < e; });
    return at != l.known.end() && at->entry == entry ? &*at : nullptr;
}

// Before the first full enumeration uses the statuses read ahead. A young
// snapshot serves a listing as it is: no round trip on the walk's thread.
// Otherwise (a deletion's search, or statuses older than kSnapshotAgeNs)
// the directory must be as it was when they were read (not removed, no
// entry added, removed or renamed since), else the enumeration asks the
// host. On a share, as fresh as the host's client keeps a directory's
// status.
static void checkKnown(Listing &l, bool fresh) {
    if (l.known.empty())
        return;
    if (!fresh && monotonicNs() - l.knownAt < kSnapshotAgeNs)
        return;
    struct stat st;
    if (fstat(l.fd, &st) != 0 || st.st_nlink == 0 || st.st_mtim.tv_sec != l.knownStamp[0] ||
        st.st_mtim.tv_nsec != l.knownStamp[1] || st.st_ctim.tv_sec != l.knownStamp[2] ||
        st.st_ctim.tv_nsec != l.knownStamp[3])
        l.known.clear();
}

// shortReadEndsListing, asked once per device.
static bool shortReadEndsOf(int fd, dev_t device) {
    static std::map<dev_t, bool> known;
    auto at = known.find(device);
    return at != known.end() ? at->second : (known[device] = shortReadEndsListing(fd));
}

// `shortReadEnds`: the directory's file system is one whose short read
// ends a listing (shortReadEndsListing).
static bool readListing(Listing &l, bool shortReadEnds) {
    alignas(struct dirent64) static char buffer[65536];
    ++directoriesRead;
    for (;;) {
        ssize_t got = getdents64(l.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        addRecords(l, buffer, static_cast<size_t>(got));
        if (shortReadEnds && static_cast<size_t>(got) + kLongestDirectoryRecord <= sizeof buffer)
            return true;
    }
}

// The short way into a subdirectory named in the top listing: opened
// relative to it (or taken from the read-ahead) without crossing a mount,
// so that no status call looks for one; its identity from the listing
// where the file system's listings give it. False when it does not apply
// or fails: the long way then tries, and says what went wrong.
static bool pushFromParent(char drive, const PathParts &parts, size_t from, Listing &l, bool &refused) {
    if (listings.empty() || from + 1 != parts.size())
        return false;
    Listing &parent = listings.back();
    if (parent.canonical.empty() || !ensureOpen(listings.size() - 1))
        return false;
    long i = findInListing(parent, parts[from]);
    if (i < 0 || parent.kinds[i] != DT_DIR)
        return false;
    const char *name = nameAt(parent, static_cast<uint32_t>(i));
    std::string canonical = childPath(parent.canonical, name);
    if (mayBeMountPoint(canonical))
        return false;
    std::string relative = parent.relative.empty() ? std::string() : parent.relative + "/" + name;
    // Kept from one directory to the next: the read-ahead uses its vectors again.
    static ReadAheadListing ahead;
    if (!relative.empty() && walkAheadTake(relative, ahead)) {
        l.fd = ahead.fd;
        ahead.fd = -1; // the listing's now
        ++directoriesRead;
        addRecords(l, ahead.records.data(), ahead.records.size(), &ahead.statuses);
        l.knownStamp[0] = ahead.dirModified[0];
        l.knownStamp[1] = ahead.dirModified[1];
        l.knownStamp[2] = ahead.dirChanged[0];
        l.knownStamp[3] = ahead.dirChanged[1];
        l.knownAt = ahead.examinedAt;
    } else {
        l.fd = openBeneath(parent.fd, name);
        if (l.fd < 0)
            return false;
        if (!readListing(l, parent.shortReadEnds)) {
            close(l.fd);
            l = Listing();
            return false;
        }
    }
    l.drive = drive;
    l.lastReturned = UINT32_MAX;
    l.real.push_back(name);
    l.typed.push_back(parts[from]);
    l.device = parent.device;
    l.inode = static_cast<ino_t>(parent.inodes[i]);
    l.trusted = parent.trusted;
    l.shortReadEnds = parent.shortReadEnds; // the same file system: no mount was crossed
    if (!l.trusted) { // a subvolume, an overlay, a share: the identity from the directory itself
        struct stat st;
        if (cachedStatus(l.fd, st) != 0) {
            close(l.fd);
            l = Listing();
            return false;
        }
        l.device = st.st_dev;
        l.inode = st.st_ino;
        l.trusted = listingIdentityTrusted(l.fd, l.device);
    }
    l.canonical = canonical;
    l.relative = relative;
    refused = heldApartByOtherDrive(drive, l.device, l.inode);
    return true;
}

// Pushes the listing of `parts` (of which the stack covers `from`), read
// from the host. False when the directory cannot be searched.
static void pushOnStack(Listing &l);

static bool pushListing(char drive, const PathParts &parts, size_t from) {
    Listing l = Listing();
    bool refusedShort = false;
    if (pushFromParent(drive, parts, from, l, refusedShort)) {
        if (refusedShort) {
            close(l.fd);
            return false;
        }
        pushOnStack(l);
        return true;
    }
    l = Listing();
    refusedOnPurpose = false;
    l.drive = drive;
    l.fd = openTarget(drive, parts, from, l.real);
    l.typed.assign(parts.begin() + static_cast<long>(from), parts.end());
    l.lastReturned = UINT32_MAX;
    int err = l.fd < 0 ? errno : 0;
    struct stat st;
    bool refused = false;
    if (l.fd >= 0 && fstat(l.fd, &st) != 0)
        err = errno;
    else if (l.fd >= 0)
        refused = refusedAfterOpen(l.fd, st) || heldApartByOtherDrive(drive, st.st_dev, st.st_ino);
    bool shortReadEnds = err == 0 && !refused && shortReadEndsOf(l.fd, st.st_dev);
    if (err == 0 && !refused && !readListing(l, shortReadEnds))
        err = errno != 0 ? errno : EIO;
    if (err != 0 || refused) {
        if (l.fd >= 0)
            close(l.fd);
        if (err != 0 && !(l.fd < 0 && refusedOnPurpose))
            noteUnsearchable(err, hostPathOf(drive, parts));
        return false;
    }
    l.device = st.st_dev;
    l.inode = st.st_ino;
    l.canonical = canonicalPathOfFd(l.fd);
    l.trusted = listingIdentityTrusted(l.fd, l.device);
    l.shortReadEnds = shortReadEnds;
    pushOnStack(l);
    return true;
}

static void pushOnStack(Listing &l) {
    l.generation = ++generations;
    listings.push_back(std::move(l));
    if (listings.size() > kOpenListings) {
        Listing &far = listings[listings.size() - 1 - kOpenListings];
        if (far.fd >= 0) {
            close(far.fd);
            far.fd = -1;
        }
    }
}

// The top listing for a search of `parts`: the cached one, unless a full
// enumeration has used it already (a new search reads the directory again).
bool listingFor(char drive, const PathParts &parts, bool full, bool fresh) {
    size_t covered = keepAncestors(drive, parts);
    if (!listings.empty() && covered == parts.size()) {
        if (!listings.back().spent) {
            listings.back().spent = full;
            if (!ensureOpen(listings.size() - 1))
                return false;
            if (full)
                checkKnown(listings.back(), fresh);
            return true;
        }
        covered -= listings.back().typed.size();
        popListing();
    }
    if (!pushListing(drive, parts, covered))
        return false;
    listings.back().spent = full;
    if (full)
        checkKnown(listings.back(), fresh);
    return true;
}

unsigned long listingsRead() { return directoriesRead; }

void listingsDrop() {
    while (!listings.empty())
        popListing();
    directoriesRead = 0;
}
