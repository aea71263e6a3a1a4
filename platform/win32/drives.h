// Drives and the current directory, as the system keeps them for cmd.exe.
#ifndef VESKO_PLATFORM_WIN32_DRIVES_H
#define VESKO_PLATFORM_WIN32_DRIVES_H

#include <string>

// The current directory's full path; empty when the system gives none.
std::wstring currentDirectory();

// The drive letter a full path starts with (upper case), or 0.
char driveLetterOf(const std::wstring &full);

#endif
