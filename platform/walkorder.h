// The order of a tree walk: which directories it enters and when, and what
// it tells the platform of it. The walk (search/walk.cpp) follows it. A
// backend that reads ahead of the walk (the POSIX read-ahead) is told where
// the walk begins and ends, and follows the same rule to know, from the
// listings it has read, the directories the walk will read next: those the
// walk cannot tell, having not read them yet.
//
// What the walk promises:
// - It tells its beginning (platformWalkBegins: its root as its searches
//   name it, its pattern, its match detail) before its first search, and
//   its end (platformWalkEnds) after its last; every search between the two
//   is the walk's. A run that ends inside a walk tells no end. A scan of
//   one directory, which does not descend, tells neither.
// - At each directory it first lists it with kFindSubdirectories ("*.*"),
//   then enters, in the order that listing returns them, the entries
//   walkEnters accepts, each with all that lies below it before the next
//   (depth first).
// - A subdirectory whose path no longer fits is not entered: the walk tells
//   it with platformNoteTooLong at the place of the order where it would
//   have entered it, and nothing below it is searched.
// - Only then does it search the directory itself with its pattern
//   (kFindFull, or kFindForDeletion where it deletes): the pattern and
//   detail told at its beginning, the same in every directory of the walk.
// A host that read ahead still answers each search as the tree is when
// asked: a tree that changed, or a directory the host did not read ahead,
// is the host's own to read.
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
