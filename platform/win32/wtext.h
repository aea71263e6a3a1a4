// Text between the core's UTF-8 and the UTF-16 of the Windows API, and
// paths in the form the API takes past 260 characters.
#ifndef VESKO_PLATFORM_WIN32_WTEXT_H
#define VESKO_PLATFORM_WIN32_WTEXT_H

#include <stddef.h>

#include <string>

#include "platform/platform.h"

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::wstring widen(const char *data, size_t length);
inline std::wstring widen(TextView text) { return widen(text.data, text.length); }

// UTF-16 to UTF-8. False for text that does not convert both ways (an
// unpaired surrogate), which could not name the same file again.
bool narrowExact(const wchar_t *data, size_t length, std::string &out);
// The same, with U+FFFD where a unit does not convert (for messages).
std::string narrow(const wchar_t *data, size_t length);
inline std::string narrow(const std::wstring &text) { return narrow(text.data(), text.size()); }

// A view of a std::string's text, cut to the core's text capacity.
TextView viewOf(const std::string &text);

// The absolute form of a DOS path as the system resolves it: the current
// directory of its drive (as cmd.exe keeps them) for a drive-relative path,
// "." and ".." taken out. Empty when it cannot be resolved.
std::wstring fullPathOf(const std::wstring &path);

// The absolute form of a DOS directory path with its names kept as they
// are: the system's own resolution (fullPathOf) drops the blanks and dots
// that end a name, and would name another folder. The drive's current
// directory where the path is relative, "." and ".." taken out; no
// trailing backslash but a root's. Empty when it cannot be resolved.
std::wstring fullDirectoryOf(const std::wstring &path);

// The path as the file API is to be given it: with the \\?\ prefix once it
// is too long for the plain form, or where a name ends in a blank or a dot.
std::wstring apiPath(const std::wstring &full);

// A path and a name below it, with one backslash between them.
std::wstring joinPath(const std::wstring &dir, const std::wstring &name);

#endif
