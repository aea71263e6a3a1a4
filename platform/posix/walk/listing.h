// The listing cache of the directory search. Each directory is read from
// the host once into a listing (names and kinds); the listings of the
// directories along the walk are kept on a stack, so that the second
// enumeration of a directory (its match pass, after its subdirectory pass)
// reuses the first one's reading. A new listing drops every listing that is
// not an ancestor of its directory. Only the few listings nearest the top
// keep their directory open; the others are opened again when the walk
// climbs back.
#ifndef VESKO_PLATFORM_POSIX_WALK_LISTING_H
#define VESKO_PLATFORM_POSIX_WALK_LISTING_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/findcursor.h"
#include "platform/posix/files/drives.h"

// The status of an entry as a reader of the read-ahead found it, so that
// the match pass need not ask the host. `entry` is the entry's index, or
// kDotEntry, kDotDotEntry (platform/findcursor.h).
struct KnownStatus {
    uint32_t entry;
    uint32_t mode;
    uint8_t attr;
    int32_t modifiedNs;
    int32_t error; // the readers' attribute read failed so
    int64_t modified;
    int64_t size;
    uint64_t device, inode;
};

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
    bool shortReadEnds;            // of a file system whose short read ends a listing
    // Statuses read ahead, by entry (sorted); dropped when the directory has
    // changed since they were read, as its own status from then tells.
    std::vector<KnownStatus> known;
    int64_t knownStamp[4];         // st_mtim and st_ctim when they were read
    int64_t knownAt;               // CLOCK_MONOTONIC, ns, when they were read
    bool unreadableNoted;          // an entry of it could not be examined
    // Names left out, each followed by a NUL, and the d_type of each: no DOS
    // path can show them. They count as not searched where a search could
    // have met them.
    std::string backslashNames;
    std::vector<uint8_t> backslashKinds;
    uint32_t lastReturned;         // index of the entry an enumeration returned last
};

// The listings along the walk, the root's first.
extern std::vector<Listing> listings;

inline const char *nameAt(const Listing &l, uint32_t i) { return l.names.c_str() + l.offsets[i]; }

// A name of a listing as text, its length known from where the next starts.
inline TextView nameViewAt(const Listing &l, uint32_t i) {
    size_t end = i + 1 < l.offsets.size() ? l.offsets[i + 1] : l.names.size();
    return TextView{nameAt(l, i), static_cast<uint16_t>(end - 1 - l.offsets[i]), false};
}

// The host path of listing k's directory.
std::string hostPathOfListing(size_t k);

// Listing k's directory open again if it was closed; false when it cannot
// be (gone, or no longer the same directory).
bool ensureOpen(size_t k);

// Drops the top listing.
void popListing();

// How long statuses read ahead serve a listing as they are, unchecked: a
// snapshot, as any listing is. Older ones (the walk stood at a page pause,
// say) are checked against the directory first.
constexpr int64_t kSnapshotAgeNs = 1000 * 1000 * 1000;

// The top listing for a search of `parts`: the cached one, unless a full
// enumeration has used it already (a new search reads the directory again).
// `fresh`: statuses read ahead are used only if the directory is as it was
// when they were read, whatever their age (a deletion's search).
bool listingFor(char drive, const PathParts &parts, bool full, bool fresh);

// The status read ahead of an entry of a listing (index, or kDotEntry,
// kDotDotEntry); null when there is none.
const KnownStatus *knownStatus(const Listing &l, uint32_t entry);

// Directories read from the host so far.
unsigned long listingsRead();

// Drops every listing and the count of directories read.
void listingsDrop();

#endif
