// Drives and the current directory, as the system keeps them for cmd.exe.
#ifndef VESKO_PLATFORM_WIN32_DRIVES_H
#define VESKO_PLATFORM_WIN32_DRIVES_H

#include <string>

// The current directory's full path; empty when the system gives none.
std::wstring currentDirectory();

// The drive letter a full path starts with (upper case), or 0.
char driveLetterOf(const std::wstring &full);

// With every drive searched: true when the directory (a full path) is the
// root of another fixed drive, which is searched on its own; of drives that
// share one root, the first letter's walk searches it.
bool heldApartByOtherDrive(const std::wstring &dir);

// A PATH value with each item left out that names the same folder (by its
// file's identity) as an item before it: each folder is searched once.
// Items that name nothing stay, as do empty ones.
std::wstring pathListOnce(const std::wstring &list);

#endif
