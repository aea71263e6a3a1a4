// The directory search: find first and find next over cached listings of
// the directories along the walk.
#ifndef VESKO_PLATFORM_WIN32_SEARCH_H
#define VESKO_PLATFORM_WIN32_SEARCH_H

#include <windows.h>

#include <string>

#include "platform/direntry.h"

// The full path of the entry an enumeration just returned, spelt as the
// directory gives it. False when that enumeration's listing is gone or the
// entry is "." or "..".
bool locateEntry(const DirEntry &entry, std::wstring &path);

// True when `now` and `changed` (read through a handle of the entry) are
// still the file the enumeration returned for a deletion: the same volume
// and file index, size, last write time and change time (`ownChange`, when
// not 0, the change time the run's own attribute change left). True for an
// entry not returned for a deletion.
bool entryIsAsReturned(const DirEntry &entry, const BY_HANDLE_FILE_INFORMATION &now, uint64_t changed,
                       uint64_t ownChange);

// The change time of the file open as `h` (its basic information); 0 when
// the system cannot give it.
uint64_t changeTimeOf(HANDLE h);

// The volume and file index the enumeration read for the entry it returned
// for a deletion; false when it has none.
bool entryIdentity(const DirEntry &entry, uint32_t &volume, uint64_t &fileIndex);

#endif
