// The directory search: find first and find next over cached listings of
// the directories along the walk.
#ifndef VESKO_PLATFORM_WIN32_SEARCH_H
#define VESKO_PLATFORM_WIN32_SEARCH_H

#include <string>

#include "platform/direntry.h"

// The full path of the entry an enumeration just returned, spelt as the
// directory gives it. False when that enumeration's listing is gone or the
// entry is "." or "..".
bool locateEntry(const DirEntry &entry, std::wstring &path);

#endif
