// The read-ahead of one tree walk, glued to the directory search: it starts
// at the walk's subdirectory pass of its root (the search is told so), reads
// the directories the walk will enter next, learns the kinds their listings
// leave out, and reads the status and the DOS attributes of the entries the
// walk's pattern selects, so that the walk takes all of it from memory.
#ifndef VESKO_PLATFORM_POSIX_WALKAHEAD_H
#define VESKO_PLATFORM_POSIX_WALKAHEAD_H

#include <string>
#include <vector>

#include "platform/namematch.h"
#include "platform/posix/walk/readahead.h"

// True when a tree walk would enter the entry of a listing, by the walk's
// rule (platform/walkorder.h): a name the search returns and the walk
// enters, of a directory by d_type (or, for an unknown type, by a status
// call relative to `dirfd`, whose answer replaces `type`). A mount point is
// left to the walk: the readers never cross one.
bool walkWouldEnter(int dirfd, const std::string &canonicalDir, const char *name, unsigned char &type);

// The read-ahead of the tree walk rooted at the open directory `rootFd`
// (canonical path `canonical`, whose subdirectories are `subdirectories`).
// Paths below it are "." and "./a/b"; `shortReadEnds` as the root's listing
// (the readers never cross a mount). Started at most once per walk; none
// when VESKO_READAHEAD=0, on one processor, or for a small tree.
void walkAheadStart(int rootFd, const std::string &canonical, const std::vector<std::string> &subdirectories,
                    bool shortReadEnds);
bool walkAheadActive();

// The pattern of the walk's match passes, once the walk has named it: from
// then on the readers read the status of every entry it selects. Another
// pattern replaces it. The caller holds it (platform/heldpatterns.h: one
// pointer for one text) until after walkAheadStop. `forDeletion`: the walk
// deletes what it finds, and holds the statuses read ahead to the
// directory's own status, which the readers then read first.
void walkAheadPattern(const NamePattern *pattern, bool forDeletion);

// The listing of `relative` below the walk's root from the read-ahead.
// False when there is none or its read failed: the caller reads it itself.
bool walkAheadTake(const std::string &relative, ReadAheadListing &listing);

// Closes the descriptor of a directory the walk is done with: on a reader's
// thread while the read-ahead runs.
void walkAheadClose(int fd);

// Ends the read-ahead and joins its threads (the end of a walk, of the run).
void walkAheadStop();

// Worker threads the read-ahead has started in this process, for tests.
unsigned walkAheadThreadsStarted();

#endif
