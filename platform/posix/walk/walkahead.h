// The read-ahead of one tree walk, glued to the directory search: told by
// the walk where it begins (its root, its pattern) and ends, it starts at
// the walk's subdirectory pass of its root, reads the directories the walk
// will enter next, learns the kinds their listings leave out, and reads the
// status and the DOS attributes of the entries the walk's pattern selects,
// so that the walk takes all of it from memory.
#ifndef VESKO_PLATFORM_POSIX_WALK_WALKAHEAD_H
#define VESKO_PLATFORM_POSIX_WALK_WALKAHEAD_H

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

// The tree walk the core tells of (platformWalkBegins): `root` as its
// searches name it, the pattern of its match passes, and whether it
// deletes what it finds (the readers then hold the statuses they read to
// the directory's own status, which they read first). Any read-ahead of an
// earlier walk ends first. The pattern is the one the walk's searches hold
// (platform/heldpatterns.h), which the caller keeps until after
// walkAheadStop: the readers read the status of every entry it selects from
// the first listing on.
void walkAheadBegin(TextView root, const NamePattern *pattern, bool forDeletion);

// True at the search that starts the read-ahead: the subdirectory pass of
// the root of the walk told of, its first search. Any search after the
// walk's beginning settles it: false from then on.
bool walkAheadAtRoot(TextView dir, bool subdirectoryPass);

// The read-ahead of the walk told of, from its root's listing: the open
// directory `rootFd` (canonical path `canonical`, whose subdirectories by
// walkWouldEnter are `subdirectories`). Paths below it are "." and
// "./a/b"; `shortReadEnds` as the root's listing (the readers never cross a
// mount). None when VESKO_READAHEAD=0, on one processor, or for a small
// tree.
void walkAheadStart(int rootFd, const std::string &canonical, const std::vector<std::string> &subdirectories,
                    bool shortReadEnds);
bool walkAheadActive();

// The walk does not enter `name` of `dir` (its path is too long): that
// subtree leaves the read-ahead's plan, read or not.
void walkAheadLeave(TextView dir, TextView name);

// The place in the plan of `name` of `dir`, a directory at or below the
// walk's `root` as the walk's searches name them: "./" and the names below
// the root (the names the search returned, byte for byte), "/" between.
// False where `dir` is not below `root` or `name` is empty.
bool walkAheadPlace(TextView root, TextView dir, TextView name, std::string &place);

// The listing of `relative` below the walk's root from the read-ahead.
// False when there is none or its read failed: the caller reads it itself.
bool walkAheadTake(const std::string &relative, ReadAheadListing &listing);

// Closes the descriptor of a directory the walk is done with: on a reader's
// thread while the read-ahead runs.
void walkAheadClose(int fd);

// Ends the read-ahead and joins its threads, and forgets the walk told of
// (the end of a walk, of the run).
void walkAheadStop();

// Worker threads the read-ahead has started in this process, for tests.
unsigned walkAheadThreadsStarted();

// What the read-ahead running, or else the last one, has done (for tests).
ReadAheadCounters walkAheadCounters();

#endif
