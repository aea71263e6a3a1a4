// The directory search: find first and find next over cached listings of
// the directories along the walk, and the entry an enumeration just returned.
#ifndef VESKO_PLATFORM_POSIX_WALK_SEARCH_H
#define VESKO_PLATFORM_POSIX_WALK_SEARCH_H

#include <sys/stat.h>

#include <string>

#include "platform/direntry.h"

// Where the entry just returned by an enumeration lives: the descriptor of
// its directory (owned by the search) and its host name. False when that
// enumeration's listing is gone or the entry is "." or "..".
bool locateEntry(const DirEntry &entry, int &dirfd, std::string &name, std::string &hostPath);

// True when `now` (the entry's status, read again) is still the file the
// enumeration returned: the same device and inode, size, modification time
// and status change time (which any rewrite moves, whatever times it puts
// back). `ownChange`, when not 0, is the change time the run's own
// attribute change left on it. True for an entry returned without its
// detail, which has no identity to compare.
bool entryIsAsReturned(const DirEntry &entry, const struct stat &now, int64_t ownChange);

// The device and inode the enumeration recorded for the entry it returned;
// false for an entry returned without its detail.
bool entryIdentity(const DirEntry &entry, uint64_t &device, uint64_t &inode);

// What the search has done, for tests of its cost: directories read from
// the host, listings cached now, descriptors the cache holds open.
struct SearchCounters {
    unsigned long directoriesRead;
    unsigned long listingsCached;
    unsigned long descriptorsOpen;
};
SearchCounters searchCounters();

// Drops every cached listing and ends the read-ahead with the walk told of
// (between runs in one process, for tests).
void searchReset();

#endif
