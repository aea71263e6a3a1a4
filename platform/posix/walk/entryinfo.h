// What DOS would show of a host entry: its attribute byte and its packed
// date and time.
#ifndef VESKO_PLATFORM_POSIX_WALK_ENTRYINFO_H
#define VESKO_PLATFORM_POSIX_WALK_ENTRYINFO_H

#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/direntry.h"

// A time of the host's in nanoseconds.
inline int64_t nanosecondsOf(const struct timespec &t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The monotonic clock in nanoseconds.
inline int64_t monotonicNs() {
    struct timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanosecondsOf(t);
}

// Whether a search can return a host name: one a DOS path can hold, no
// longer than a name may be and without a backslash. The listing leaves
// the others out (noting those with a backslash).
inline bool searchReturnsName(const char *name, size_t length) {
    return length <= kNameCapacity && memchr(name, '\\', length) == nullptr;
}

// The packed DOS date and time (date in the high word) of a host time, in
// local time, clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
uint32_t packDosTime(time_t when);

// The attribute byte by the host's own rules: directory for a real
// directory, read-only without owner write permission, hidden for a name
// starting with a dot (not "." and ".."), system for what is neither a
// regular file nor a directory, archive for a regular file.
uint8_t hostAttributes(const struct stat &st, const char *name);

// The DOS attribute byte kept in the entry's user.DOSATTRIB, if it has a
// readable one. The entry is `name` in the directory open as `dirfd`; a
// symbolic link is looked at itself, never followed. False when there is
// none: `err` is then 0, or the errno of a read that failed (an I/O error;
// not a missing value, a file system without them, or no permission to
// read them, which all mean the host's rules).
bool storedAttributes(int dirfd, const char *name, uint8_t &attr, int &err);

// Puts the read-only, hidden, system and archive bits of `attr` into an
// existing user.DOSATTRIB of the entry; nothing happens without one.
void storeAttributes(int dirfd, const char *name, uint8_t attr);

// `attr` with the read-only, hidden, system and archive bits of a stored byte.
uint8_t withStoredAttributes(uint8_t attr, uint8_t stored);

// The attribute byte shown for an entry: the stored one's read-only, hidden,
// system and archive bits where it has one, the host's rules otherwise.
// False, with errno set, when the stored one could not be read: guessing
// could show a read-only file as writable, and /DY would not ask for it.
bool entryAttributes(int dirfd, const char *name, const struct stat &st, uint8_t &attr);

#endif
