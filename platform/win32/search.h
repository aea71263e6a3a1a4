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

// True when `now` (read through a handle of the entry) is still the file the
// enumeration returned for a deletion: the same volume and file index, size
// and last write time. True for an entry not returned for a deletion.
bool entryIsAsReturned(const DirEntry &entry, const BY_HANDLE_FILE_INFORMATION &now);

#endif
