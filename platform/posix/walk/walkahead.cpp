#include "platform/posix/walk/walkahead.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#include "platform/limits.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/walk/mounttable.h"
#include "platform/posix/walk/nolink.h"
#include "platform/posix/walk/readaheadcalls.h"
#include "platform/walkorder.h"

namespace {

// The walk's read-ahead: one per tree walk.
ReadAhead *ahead;
int aheadRootFd = -1; // the read-ahead's own descriptor of the root
std::string aheadCanonical; // the walk root's canonical path, set before any worker runs
unsigned threadsStarted;
ReadAheadCounters lastCounters; // of the last read-ahead stopped

// The walk told of (walkAheadBegin): its root as its searches name it, and
// whether its first search, which starts the read-ahead, is still to come.
std::string toldRoot;
bool rootAwaited;
// Its pattern (null: none told, or longer than a search keeps; the
// search's, held until after the readers are joined) and whether it
// deletes: set before any worker starts, read by the workers, changed only
// once they are joined.
const NamePattern *toldPattern;
bool toldForDeletion;

// The worker's rule: the subdirectories of a listing the walk will enter.
void enteredSubdirectories(const ReadAheadListing &listing, std::vector<std::string> &names) {
    std::string canonical = aheadCanonical;
    if (listing.path.size() > 1)
        canonical = childPath(canonical, listing.path.c_str() + 2);
    forEachDirectoryRecord(listing.records.data(), listing.records.size(), [&](const struct dirent64 &d) {
        unsigned char type = d.d_type;
        if (walkWouldEnter(listing.fd, canonical, d.d_name, type))
            names.emplace_back(d.d_name);
    });
}

void addStatus(ReadAheadListing &listing, const struct dirent64 &d, const struct stat &st, uint8_t attr, int error) {
    ReadAheadStatus s;
    s.error = error;
    s.record = static_cast<uint32_t>(reinterpret_cast<const char *>(&d) - listing.records.data());
    s.mode = st.st_mode;
    s.attr = attr;
    s.modifiedNs = static_cast<int32_t>(st.st_mtim.tv_nsec);
    s.modified = st.st_mtim.tv_sec;
    s.size = st.st_size;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    listing.statuses.push_back(s);
}

// True when the directory's times are less than a moment old (or ahead of
// this host's clock, as a server's may be).
bool changedLately(const struct stat &dir) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return true;
    const int64_t kMoment = 100 * 1000 * 1000; // ns: well above any file system's clock tick
    int64_t nowNs = nanosecondsOf(now);
    for (const struct timespec &t : {dir.st_mtim, dir.st_ctim})
        if (nanosecondsOf(t) > nowNs - kMoment)
            return true;
    return false;
}

// One call of a listing's examination: the kind of an entry whose record
// leaves it out, an entry's status, or its stored DOS attributes (the last
// two made apart, so that they can be in flight together).
enum class Call : uint8_t { kKind, kStatus, kAttributes };

struct EntryCall {
    struct dirent64 *record;
    Call call;
    bool stored;  // kAttributes: a stored byte was found
    uint8_t attr; // kAttributes: that byte
    int result;   // 0, or the call's errno (kAttributes: of a read that failed)
    struct stat st;
};

struct ListingCalls {
    int dirfd;
    EntryCall *calls;
};

void makeEntryCall(void *context, unsigned index) {
    ListingCalls &batch = *static_cast<ListingCalls *>(context);
    EntryCall &c = batch.calls[index];
    const char *name = c.record->d_name;
    if (c.call == Call::kKind) {
        // The kind only, as the lookup of the name brings it: a kind never
        // changes, so no fresher status is asked for (on a share that
        // keeps nothing, half the round trips of a full status call).
        struct statx x;
        int how = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
        c.result = statx(batch.dirfd, name, how, STATX_TYPE, &x) == 0 ? 0 : errno;
        c.st.st_mode = x.stx_mode;
        if (c.result == 0 && !(x.stx_mask & STATX_TYPE))
            c.result = fstatat(batch.dirfd, name, &c.st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 ? 0 : errno;
    } else if (c.call == Call::kStatus) {
        c.result = fstatat(batch.dirfd, name, &c.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    } else {
        c.stored = storedAttributes(batch.dirfd, name, c.attr, c.result);
    }
}

// Where reads wait on a server: the helpers that make a listing's status
// calls together (none elsewhere: there a call returns at once).
CallHelpers *callHelpers;

// The worker's examination of a listing, as the walk would make it at the
// directory: an entry the listing gives no kind for gets its kind from a
// status call; every entry the pattern selects gets its status and DOS
// attributes, with the same calls the walk's own search makes. A call that
// fails leaves the entry to the walk, which then meets the failure itself.
bool examineListing(ReadAheadListing &listing) {
    const NamePattern *pattern = toldPattern;
    bool statuses = pattern != nullptr && listing.statuses.empty();
    static thread_local NameMatchScratch scratch;
    static thread_local std::vector<EntryCall> calls;
    calls.clear();
    char *records = listing.records.data();
    forEachDirectoryRecord(records, listing.records.size(), [&](const struct dirent64 &cd) {
        struct dirent64 &d = const_cast<struct dirent64 &>(cd);
        size_t length = strlen(d.d_name);
        if (!searchReturnsName(d.d_name, length))
            return;
        TextView name{d.d_name, static_cast<uint16_t>(length), false};
        bool selected = statuses && namePatternMatches(*pattern, name, scratch);
        if (selected) {
            calls.push_back(EntryCall{&d, Call::kStatus, false, 0, 0, {}});
            if (!isDotEntry(name)) // the attributes of "." and ".." are the host's
                calls.push_back(EntryCall{&d, Call::kAttributes, false, 0, 0, {}});
        } else if (d.d_type == DT_UNKNOWN && !isDotEntry(name)) {
            calls.push_back(EntryCall{&d, Call::kKind, false, 0, 0, {}});
        }
    });
    bool full = false;
    for (const EntryCall &c : calls)
        full = full || c.call == Call::kStatus;
    listing.examinedAt = monotonicNs();
    if (full && toldForDeletion) {
        // The directory's own status first, before any entry's: the walk
        // compares it with the one it sees, to tell whether the directory
        // changed since. (A listing's walk takes the statuses as they are:
        // a snapshot, as any listing is.)
        struct stat dir;
        bool known = fstat(listing.fd, &dir) == 0;
        // A directory changed within the last moments may change again
        // within the same tick of the file system's clock, which its times
        // would not show: its statuses are left to the walk.
        if (!known || changedLately(dir)) {
            size_t kept = 0;
            for (EntryCall &c : calls)
                if (c.call != Call::kAttributes && c.record->d_type == DT_UNKNOWN && !isDotEntry(c.record->d_name))
                    calls[kept++] = EntryCall{c.record, Call::kKind, false, 0, 0, {}};
            calls.resize(kept);
        } else {
            listing.dirModified[0] = dir.st_mtim.tv_sec;
            listing.dirModified[1] = dir.st_mtim.tv_nsec;
            listing.dirChanged[0] = dir.st_ctim.tv_sec;
            listing.dirChanged[1] = dir.st_ctim.tv_nsec;
        }
    }
    ListingCalls batch{listing.fd, calls.data()};
    if (callHelpers != nullptr)
        callHelpers->run(static_cast<unsigned>(calls.size()), makeEntryCall, &batch);
    else
        for (unsigned i = 0; i < calls.size(); ++i)
            makeEntryCall(&batch, i);
    for (size_t i = 0; i < calls.size(); ++i) {
        const EntryCall &c = calls[i];
        if (c.result != 0 || c.call == Call::kAttributes)
            continue;
        if (c.record->d_type == DT_UNKNOWN)
            c.record->d_type = static_cast<unsigned char>(IFTODT(c.st.st_mode));
        if (c.call != Call::kStatus)
            continue;
        uint8_t attr = hostAttributes(c.st, c.record->d_name);
        int error = 0;
        if (i + 1 < calls.size() && calls[i + 1].call == Call::kAttributes) {
            const EntryCall &a = calls[i + 1];
            if (a.stored)
                attr = withStoredAttributes(attr, a.attr);
            error = a.result; // a failed read is kept: the walk meets it as if its own
        }
        addStatus(listing, *c.record, c.st, attr, error);
    }
    return pattern != nullptr;
}

// Where each request waits for a server, readers hardly use a processor
// and the requests in flight bound the walk. On a share that answers after
// 1 ms (a folder's open and listing are 8 round trips there), 64 readers
// took 0.55x to 0.8x the time of 32 with entry types, 0.9x without; more
// gained nothing.
const unsigned kServerReaders = 64;
// And helpers for their status calls (see CallHelpers): for listings
// without entry types, 32 took 0.6x the time of none and 0.9x of 16; 64
// gained nothing more.
const unsigned kServerCallHelpers = 32;

unsigned workerCount(bool waitsOnServer) {
    cpu_set_t set;
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
    if (cpus <= 1)
        return 0;
    if (waitsOnServer)
        return kServerReaders;
    // One reader a processor, up to 16: on a cold disk readers mostly wait,
    // and every read more in flight shortens the walk (on 15 processors, 8
    // readers matched the fastest parallel finder and 15 beat it, for about
    // 5% more time warm); on two processors two readers beat one (measured).
    return cpus < 16 ? cpus : 16;
}

bool readAheadWanted() {
    const char *value = getenv("VESKO_READAHEAD");
    return value == nullptr || strcmp(value, "0") != 0;
}

} // namespace

bool walkWouldEnter(int dirfd, const std::string &canonicalDir, const char *name, unsigned char &type) {
    size_t length = strlen(name);
    if (!searchReturnsName(name, length) || !walkEntersName(TextView{name, static_cast<uint16_t>(length), false}))
        return false;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
            return false;
        type = static_cast<unsigned char>(IFTODT(st.st_mode));
    }
    if (type != DT_DIR)
        return false;
    return !canonicalDir.empty() && !mayBeMountPoint(childPath(canonicalDir, name));
}

void walkAheadBegin(TextView root, const NamePattern *pattern, bool forDeletion) {
    walkAheadStop();
    toldRoot.assign(root.data, root.length);
    rootAwaited = true;
    toldPattern = pattern;
    toldForDeletion = forDeletion;
}

bool walkAheadAtRoot(TextView dir, bool subdirectoryPass) {
    if (!rootAwaited)
        return false;
    rootAwaited = false;
    return subdirectoryPass && toldRoot.compare(0, std::string::npos, dir.data, dir.length) == 0;
}

void walkAheadStart(int rootFd, const std::string &canonical, const std::vector<std::string> &subdirectories,
                    bool shortReadEnds) {
    if (ahead != nullptr || !readAheadWanted() || canonical.empty())
        return;
    ReadAheadOptions options;
    bool waitsOnServer = readsWaitOnServer(rootFd);
    options.threads = workerCount(waitsOnServer);
    options.examine = examineListing;
    options.shortReadEnds = shortReadEnds;
    if (waitsOnServer) {
        // Every read waits there: readers from the first place on, and
        // the walk's own reads examined with calls made together.
        options.startWhenQueued = 1;
        options.examineOwnReads = true;
    }
    if (options.threads == 0)
        return;
    // Its own descriptor: the search may close the root's while the walk is deep.
    aheadRootFd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (aheadRootFd < 0)
        return;
    options.rootFd = aheadRootFd;
    mountTableReadable(); // the table is read here, before any worker asks
#ifdef M_ARENA_MAX
    // One heap for all threads: what the walk frees of the workers' few
    // allocations is used again by any of them. An arena per worker would
    // keep a high-water mark of its own, which climbs with the walk's length
    // (a 2M-entry walk peaked 20% above a 520k one); measured no slower.
    static bool oneArena = mallopt(M_ARENA_MAX, 1) != 0;
    (void)oneArena;
#endif
    aheadCanonical = canonical;
    if (waitsOnServer)
        callHelpers = new CallHelpers(kServerCallHelpers);
    ahead = new ReadAhead(".", subdirectories, enteredSubdirectories, options);
}

bool walkAheadActive() { return ahead != nullptr; }

bool walkAheadPlace(TextView root, TextView dir, TextView name, std::string &place) {
    if (name.length == 0 || dir.length < root.length || !textEquals(textFirst(dir, root.length), root))
        return false;
    place = "./";
    for (uint16_t at = root.length; at < dir.length; ++at)
        place += dir.data[at] == '\\' ? '/' : dir.data[at];
    if (place.back() != '/')
        place += '/';
    place.append(name.data, name.length);
    return true;
}

void walkAheadLeave(TextView dir, TextView name) {
    std::string place;
    TextView root{toldRoot.data(), static_cast<uint16_t>(toldRoot.size()), false};
    if (ahead != nullptr && walkAheadPlace(root, dir, name, place))
        ahead->leave(place);
}

bool walkAheadTake(const std::string &relative, ReadAheadListing &listing) {
    if (ahead == nullptr)
        return false;
    ahead->take(relative, listing);
    if (listing.error == 0)
        return true;
    if (listing.fd >= 0)
        close(listing.fd);
    listing = ReadAheadListing();
    return false;
}

void walkAheadClose(int fd) {
    if (ahead != nullptr)
        ahead->closeLater(fd);
    else
        close(fd);
}

void walkAheadStop() {
    toldRoot.clear();
    rootAwaited = false;
    if (ahead == nullptr) {
        toldPattern = nullptr;
        return;
    }
    ahead->stop();
    lastCounters = ahead->counters();
    threadsStarted += lastCounters.threadsStarted;
    delete ahead;
    ahead = nullptr;
    delete callHelpers; // no reader is left to hand it a batch
    callHelpers = nullptr;
    close(aheadRootFd);
    aheadRootFd = -1;
    toldPattern = nullptr; // no reader is left to read it
}

unsigned walkAheadThreadsStarted() { return threadsStarted; }

ReadAheadCounters walkAheadCounters() { return ahead != nullptr ? ahead->counters() : lastCounters; }
