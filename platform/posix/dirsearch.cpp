// Find first and find next. Each directory is read from the host once into
// a listing (names and kinds); the listings of the directories along the
// walk are kept on a stack, so that the second enumeration of a directory
// (its match pass, after its subdirectory pass) reuses the first one's
// reading. A find first drops every listing that is not an ancestor of the
// directory it searches. Only the few listings nearest the top keep their
// directory open; the others are opened again when the walk climbs back.
#include "platform/posix/dirsearch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/namematch.h"
#include "platform/platform.h"
#include "platform/posix/drives.h"
#include "platform/posix/entryinfo.h"
#include "platform/posix/errors.h"
#include "platform/posix/process.h"
#include "platform/posix/pseudofs.h"
#include "platform/posix/skipped.h"
#include "platform/posix/walkahead.h"

// Listings nearest the top of the stack that keep their directory open.
enum : size_t { kOpenListings = 16 };

// FindState.flags
enum : uint8_t { kFlagFull = 1, kFlagDots = 2, kFlagEveryName = 4 };

struct Listing {
    uint32_t generation;
    char drive;
    int fd; // -1 while closed to spare descriptors
    dev_t device;
    ino_t inode;
    // The components this listing adds below the one under it on the stack
    // (below the drive's root for the first), as typed and as the host
    // spells them.
    PathParts typed, real;
    std::string names;             // each name followed by a NUL
    std::vector<uint32_t> offsets; // where each name starts
    std::vector<uint8_t> kinds;    // d_type of each
    std::vector<uint64_t> inodes;  // d_ino of each
    // Where the host has the directory (empty: unknown), whether its file
    // system's listings give true identities, and its path below the
    // read-ahead's root (empty: not below it).
    std::string canonical;
    bool trusted;
    std::string relative;
    bool spent;                    // a full enumeration has used it
    bool unreadableNoted;          // an entry of it could not be examined
    unsigned backslashNames;       // names left out: no DOS path can show them
    uint32_t lastReturned;         // index of the entry an enumeration returned last
};

static std::vector<Listing> stack;
static uint32_t generations;
static SearchCounters counters;
// The last directory that could not be opened was refused on purpose (a
// pseudo file system), not by the host.
static bool refusedOnPurpose;

static const char *nameAt(const Listing &l, uint32_t i) { return l.names.c_str() + l.offsets[i]; }

static bool sameIdentity(int fd, const Listing &l) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == l.device && st.st_ino == l.inode;
}

static std::string hostPathOfListing(size_t k) {
    PathParts parts;
    for (size_t i = 0; i <= k; ++i)
        parts.insert(parts.end(), stack[i].real.begin(), stack[i].real.end());
    return hostPathOf(stack[k].drive, parts);
}

// Opens a listing's directory again through ".." from the listing above it,
// when that one is open: the walk's way back up.
static int reopenFromAbove(size_t k) {
    if (k + 1 >= stack.size() || stack[k + 1].fd < 0)
        return -1;
    std::string up;
    for (size_t i = 0; i < stack[k + 1].real.size(); ++i)
        up += i ? "/.." : "..";
    return openat(stack[k + 1].fd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens it from the nearest open listing below it, or from the drive's
// root, by the host's names.
static int reopenFromBelow(size_t k) {
    size_t base = k;
    while (base > 0 && stack[base - 1].fd < 0)
        --base;
    int fd = base > 0 ? dup(stack[base - 1].fd) : open(driveRoot(stack[k].drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = base; fd >= 0 && i <= k; ++i) {
        for (size_t j = 0; fd >= 0 && j < stack[i].real.size(); ++j) {
            int next = openat(fd, stack[i].real[j].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    for (int way = 0; way < 2 && stack[k].fd < 0; ++way) {
        int fd = way == 0 ? reopenFromAbove(k) : reopenFromBelow(k);
        if (fd >= 0 && !sameIdentity(fd, stack[k])) {
            close(fd);
            fd = -1;
        }
        stack[k].fd = fd;
    }
    return stack[k].fd >= 0;
}

static bool ensureOpen(size_t k) { return stack[k].fd >= 0 || reopen(k); }

// Drops the top listing; the one under it, now on top, is opened again
// through ".." while the top is still open.
static void popListing() {
    if (stack.size() > 1)
        ensureOpen(stack.size() - 2);
    if (stack.back().fd >= 0)
        close(stack.back().fd);
    stack.pop_back();
}

// Keeps listings on the stack only while each is an ancestor of (or is)
// the directory `parts` of `drive`; returns how many components the
// remaining ones cover.
static size_t keepAncestors(char drive, const PathParts &parts) {
    size_t covered = 0;
    size_t k = 0;
    for (; k < stack.size(); ++k) {
        const Listing &l = stack[k];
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
    while (stack.size() > k)
        popListing();
    return covered;
}

// The index of `typed` in a listing: the exact name first, then a name that
// equals it without regard to case. -1 when there is none.
static long findInListing(const Listing &l, const std::string &typed) {
    if (l.lastReturned < l.offsets.size() && typed == nameAt(l, l.lastReturned))
        return l.lastReturned;
    for (uint32_t i = 0; i < l.offsets.size(); ++i)
        if (typed == nameAt(l, i))
            return i;
    for (uint32_t i = 0; i < l.offsets.size(); ++i)
        if (strcasecmp(typed.c_str(), nameAt(l, i)) == 0 && l.kinds[i] != DT_REG)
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
    const Listing *parent = stack.empty() ? nullptr : &stack.back();
    if (parent != nullptr && !ensureOpen(stack.size() - 1))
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

// Reads every entry of a freshly opened directory once: names (not "." and
// "..", nor names DOS could not show) and their kinds.
static void addRecords(Listing &l, const char *records, size_t size) {
    for (size_t at = 0; at < size;) {
        const struct dirent64 *e = reinterpret_cast<const struct dirent64 *>(records + at);
        if (e->d_reclen == 0)
            break;
        at += e->d_reclen;
        const char *name = e->d_name;
        size_t length = strlen(name);
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || length > kNameCapacity)
            continue;
        if (strchr(name, '\\')) {
            ++l.backslashNames;
            continue;
        }
        l.offsets.push_back(static_cast<uint32_t>(l.names.size()));
        l.names.append(name, length + 1);
        l.kinds.push_back(e->d_type);
        l.inodes.push_back(e->d_ino);
    }
}

static bool readListing(Listing &l) {
    alignas(struct dirent64) static char buffer[65536];
    ++counters.directoriesRead;
    for (;;) {
        ssize_t got = getdents64(l.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        addRecords(l, buffer, static_cast<size_t>(got));
    }
}

// The short way into a subdirectory named in the top listing: opened
// relative to it (or taken from the read-ahead) without crossing a mount,
// so that no status call looks for one; its identity from the listing
// where the file system's listings give it. False when it does not apply
// or fails: the long way then tries, and says what went wrong.
static bool pushFromParent(char drive, const PathParts &parts, size_t from, Listing &l, bool &refused) {
    if (stack.empty() || from + 1 != parts.size())
        return false;
    Listing &parent = stack.back();
    if (parent.canonical.empty() || !ensureOpen(stack.size() - 1))
        return false;
    long i = findInListing(parent, parts[from]);
    if (i < 0 || parent.kinds[i] != DT_DIR)
        return false;
    const char *name = nameAt(parent, static_cast<uint32_t>(i));
    std::string canonical = parent.canonical == "/" ? parent.canonical + name : parent.canonical + "/" + name;
    if (mayBeMountPoint(canonical))
        return false;
    std::string relative = parent.relative.empty() ? std::string() : parent.relative + "/" + name;
    ReadAheadListing ahead;
    if (!relative.empty() && walkAheadTake(relative, ahead)) {
        l.fd = ahead.fd;
        ++counters.directoriesRead;
        addRecords(l, ahead.records.data(), ahead.records.size());
    } else {
        l.fd = openBeneath(parent.fd, name);
        if (l.fd < 0)
            return false;
        if (!readListing(l)) {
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
    if (!l.trusted) { // a subvolume or an overlay: the identity from the directory itself
        struct stat st;
        if (fstat(l.fd, &st) != 0) {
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
    if (err == 0 && !refused && !readListing(l))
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
    pushOnStack(l);
    return true;
}

static void pushOnStack(Listing &l) {
    noteBackslashNames(l.device, l.inode, l.backslashNames);
    l.generation = ++generations;
    stack.push_back(std::move(l));
    if (stack.size() > kOpenListings) {
        Listing &far = stack[stack.size() - 1 - kOpenListings];
        if (far.fd >= 0) {
            close(far.fd);
            far.fd = -1;
        }
    }
}

// The top listing for a search of `parts`: the cached one, unless a full
// enumeration has used it already (a new search reads the directory again).
static bool listingFor(char drive, const PathParts &parts, bool full) {
    size_t covered = keepAncestors(drive, parts);
    if (!stack.empty() && covered == parts.size()) {
        if (!stack.back().spent) {
            stack.back().spent = full;
            return ensureOpen(stack.size() - 1);
        }
        covered -= stack.back().typed.size();
        popListing();
    }
    if (!pushListing(drive, parts, covered))
        return false;
    stack.back().spent = full;
    return true;
}

// Fills the entry for the name at virtual position `at` (0 and 1 are "."
// and ".." where the directory has them). False to skip it: it does not
// match, the mask leaves it out, or it vanished before it was looked at.
// A name of a listing as text, its length known from where the next starts.
static TextView nameViewAt(const Listing &l, uint32_t i) {
    size_t end = i + 1 < l.offsets.size() ? l.offsets[i + 1] : l.names.size();
    return TextView{nameAt(l, i), static_cast<uint16_t>(end - 1 - l.offsets[i]), false};
}

static bool fillEntry(Listing &l, const NamePattern &pattern, DirEntry &entry, uint32_t at) {
    FindState &s = entry.state;
    bool dots = (s.flags & kFlagDots) != 0;
    uint32_t first = dots ? 2 : 0;
    const char *name = at < first ? (at == 0 ? "." : "..") : nameAt(l, at - first);
    TextView view = at < first ? textOf(name) : nameViewAt(l, at - first);
    // "*.*" takes every name, by the DOS rule and the long one alike.
    if (!(s.flags & kFlagEveryName) && !namePatternMatches(pattern, view))
        return false;
    uint8_t kind = at < first ? static_cast<uint8_t>(DT_DIR) : l.kinds[at - first];
    struct stat st;
    bool full = (s.flags & kFlagFull) != 0;
    if (full || kind == DT_UNKNOWN) {
        if (fstatat(l.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Listed but not to be examined (no search permission): the
            // directory was not really searched.
            if (!l.unreadableNoted && errno != ENOENT) {
                l.unreadableNoted = true;
                noteUnsearchable(errno, "\\listing\\" + std::to_string(l.device) + ":" + std::to_string(l.inode));
            }
            return false;
        }
    } else {
        st = {};
        st.st_mode = kind == DT_DIR ? S_IFDIR | S_IWUSR : S_IFREG | S_IWUSR;
    }
    entry.attr = full && at >= first ? entryAttributes(l.fd, name, st) : hostAttributes(st, name);
    if (!full)
        entry.attr &= kAttrDirectory | kAttrHidden;
    if (entry.attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~s.mask)
        return false;
    entry.time = full ? packDosTime(st.st_mtime) : 0;
    entry.size = full && !S_ISDIR(st.st_mode) ? static_cast<FileSize>(st.st_size) : 0;
    entry.name.assign(view);
    if (at >= first)
        l.lastReturned = at - first;
    return true;
}

static bool advance(DirEntry &entry) {
    FindState &s = entry.state;
    if (s.listing >= stack.size() || stack[s.listing].generation != s.generation || !ensureOpen(s.listing))
        return false;
    const NamePattern *pattern = keptPattern(s.pattern);
    if (pattern == nullptr)
        return false;
    Listing &l = stack[s.listing];
    uint32_t count = static_cast<uint32_t>(l.offsets.size()) + ((s.flags & kFlagDots) ? 2 : 0);
    while (s.index < count) {
        uint32_t at = s.index++;
        if (fillEntry(l, *pattern, entry, at))
            return true;
    }
    return false;
}

// The directory part of a search path (up to its last backslash or colon)
// and the pattern after it.
static size_t patternStart(TextView path) {
    size_t start = 0;
    for (size_t i = 0; i < path.length; ++i)
        if (path.data[i] == '\\' || path.data[i] == ':')
            start = i + 1;
    return start;
}

// The read-ahead of a tree walk: the walk's root is the directory whose
// subdirectory pass ("*.*" by name and kind, which a scan of one directory
// never asks) meets no read-ahead; it ends when the walk leaves that root.
static uint32_t aheadRoot; // the root listing's generation

static void followWalk(bool full, TextView pattern) {
    if (walkAheadActive()) {
        bool rootKept = false;
        for (const Listing &l : stack)
            rootKept = rootKept || l.generation == aheadRoot;
        if (rootKept)
            return;
        walkAheadStop();
    }
    Listing &top = stack.back();
    if (full || !textEquals(pattern, textOf("*.*")) || top.canonical.empty())
        return;
    std::vector<std::string> subdirectories;
    for (uint32_t i = 0; i < top.offsets.size(); ++i)
        if (walkWouldEnter(top.fd, top.canonical, nameAt(top, i), top.kinds[i]))
            subdirectories.emplace_back(nameAt(top, i));
    if (subdirectories.empty())
        return;
    walkAheadStart(top.fd, top.canonical, subdirectories);
    if (walkAheadActive()) {
        aheadRoot = top.generation;
        top.relative = ".";
    }
}

bool platformFindFirst(TextView searchPath, uint8_t mask, FindDetail detail, DirEntry &entry) {
    takePendingSignal();
    size_t start = patternStart(searchPath);
    if (searchPath.cut) { // the directory fits, the pattern behind it no longer does
        noteUnsearchable(ENAMETOOLONG, "\\cut\\" + std::string(searchPath.data, start));
        return false;
    }
    char drive = 0;
    PathParts parts;
    if (!splitDosPath(searchPath.data, start, drive, parts))
        return false;
    bool full = detail == kFindFull;
    if (!listingFor(drive, parts, full))
        return false;
    followWalk(full, TextView{searchPath.data + start, static_cast<uint16_t>(searchPath.length - start), false});
    FindState &s = entry.state;
    s = FindState();
    s.listing = static_cast<uint32_t>(stack.size() - 1);
    s.generation = stack.back().generation;
    s.mask = mask;
    TextView pattern{searchPath.data + start, static_cast<uint16_t>(searchPath.length - start), false};
    s.flags = static_cast<uint8_t>((full ? kFlagFull : 0) | (parts.empty() ? 0 : kFlagDots) |
                                   (textEquals(pattern, "*.*") ? kFlagEveryName : 0));
    s.pattern = keepPattern(TextView{searchPath.data + start, static_cast<uint16_t>(searchPath.length - start), false});
    return s.pattern != 0 && advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    takePendingSignal();
    return advance(entry);
}

bool locateEntry(const DirEntry &entry, int &dirfd, std::string &name, std::string &hostPath) {
    const FindState &s = entry.state;
    if (s.listing >= stack.size() || stack[s.listing].generation != s.generation || s.index == 0)
        return false;
    uint32_t first = (s.flags & kFlagDots) ? 2 : 0;
    if (s.index - 1 < first || !ensureOpen(s.listing))
        return false;
    const Listing &l = stack[s.listing];
    name = nameAt(l, s.index - 1 - first);
    if (!textEquals(entry.name.view(), textOf(name.c_str())))
        return false;
    dirfd = l.fd;
    hostPath = hostPathOfListing(s.listing);
    hostPath += hostPath.back() == '/' ? name : "/" + name;
    return true;
}

SearchCounters searchCounters() {
    SearchCounters c = counters;
    c.listingsCached = stack.size();
    c.descriptorsOpen = 0;
    for (const Listing &l : stack)
        c.descriptorsOpen += l.fd >= 0 ? 1 : 0;
    return c;
}

void searchReset() {
    walkAheadStop();
    while (!stack.empty())
        popListing();
    counters = SearchCounters();
    skippedReset();
}
