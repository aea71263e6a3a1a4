// The order of a tree walk: which directories it enters and when. The walk
// (search/walk.cpp) follows it, and a backend that reads ahead of the walk
// (the POSIX read-ahead) follows the same rule to know, from the listings it
// has read, every directory the walk will read next.
//
// At each directory the walk first lists it with kFindSubdirectories
// ("*.*"), then enters, in the order that listing returns them, the entries
// walkEnters accepts, each with all that lies below it before the next
// (depth first); a path that no longer fits is not entered
// (platformNoteTooLong). Only then does it search the directory itself with
// its pattern (kFindFull, or kFindForDeletion where it deletes), the same
// pattern in every directory of the walk.
#ifndef VESKO_PLATFORM_WALKORDER_H
#define VESKO_PLATFORM_WALKORDER_H

#include "platform/direntry.h"

// A name the walk may enter where it is a directory: none that starts with
// a dot, the dot entries among them.
inline bool walkEntersName(TextView name) { return name.length == 0 || name.data[0] != '.'; }

// An entry of a subdirectory pass that the walk enters.
inline bool walkEnters(const DirEntry &entry) {
    return (entry.attr & kAttrDirectory) && walkEntersName(entry.name.view());
}

#endif
