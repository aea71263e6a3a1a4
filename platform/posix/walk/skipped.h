// What the directory search passes over, counted once each, however often
// the walk meets it: the core shows the counts after the summary.
#ifndef VESKO_PLATFORM_POSIX_WALK_SKIPPED_H
#define VESKO_PLATFORM_POSIX_WALK_SKIPPED_H

#include <sys/types.h>

#include <string>

#include "platform/platform.h"

// A directory that could not be opened or read, with the errno of the
// failure. `key` names the directory (its host path, or its identity): a
// missing directory (ENOENT, ENOTDIR) is nothing passed over and is not
// counted; a path beyond the host's limit counts as too long.
void noteUnsearchable(int err, const std::string &key);

// A name of a directory that holds a backslash, met by a search: counted
// once for that directory.
void noteBackslashName(dev_t device, ino_t inode, const std::string &name);

// A directory that is one the walk is inside already, counted once for
// its key (its host path).
void noteLoop(const std::string &key);

// A path too long for the host or the walker, counted once for its key.
void noteTooLong(const std::string &key);

// What has been counted so far.
SkipCounts skippedCounts();

// Forgets every count (between runs in one process, for tests).
void skippedReset();

#endif
