// The directory search: find first and find next over cached listings of
// the directories along the walk, and the entry an enumeration just returned.
#ifndef VESKO_PLATFORM_POSIX_SEARCH_H
#define VESKO_PLATFORM_POSIX_SEARCH_H

#include <string>

#include "platform/direntry.h"

// Where the entry just returned by an enumeration lives: the descriptor of
// its directory (owned by the search) and its host name. False when that
// enumeration's listing is gone or the entry is "." or "..".
bool locateEntry(const DirEntry &entry, int &dirfd, std::string &name, std::string &hostPath);

// What the search has done, for tests of its cost: directories read from
// the host, listings cached now, descriptors the cache holds open.
struct SearchCounters {
    unsigned long directoriesRead;
    unsigned long listingsCached;
    unsigned long descriptorsOpen;
};
SearchCounters searchCounters();

// Drops every cached listing (between runs in one process, for tests).
void searchReset();

#endif
