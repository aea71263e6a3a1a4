// The directory search's short ways on Linux: a subdirectory entered from
// its parent's listing is opened relative to the parent, without following
// a link or crossing a mount, and takes its identity from that listing, so
// that entering it costs no status call; and the read-ahead of one tree
// walk, which reads the directories the walk will enter next.
#ifndef VESKO_PLATFORM_POSIX_WALKAHEAD_H
#define VESKO_PLATFORM_POSIX_WALKAHEAD_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/posix/readahead.h"

// The host path of an open directory as the mount table spells paths
// (readlink of /proc/self/fd/N); empty when it cannot be known.
std::string canonicalPathOfFd(int fd);

// True when `path` (canonical) is a mount point in /proc/self/mountinfo, as
// read once per run, or when the mount table could not be read: the caller
// then takes the long way.
bool mayBeMountPoint(const std::string &path);

// True when the listings of the file system of `device`, on which `fd` is
// open, give each subdirectory's true identity: its inode as the entry's
// d_ino and the parent's device (so no subvolumes or overlays). Asked of the
// host once per device.
bool listingIdentityTrusted(int fd, dev_t device);

// Opens `path` below `dirfd` for reading, never through a link, never
// across a mount, never above `dirfd`. -1 with errno on failure.
int openBeneath(int dirfd, const char *path);

// getxattrat(2) of `name` in the directory `dirfd`, the entry itself (a
// link is not followed). -1 with errno ENOSYS where the kernel lacks it.
ssize_t getXattrAt(int dirfd, const char *name, const char *attr, void *value, size_t size);

// True when a tree walk would enter the entry of a listing: a directory by
// d_type (or, for an unknown type, by a status call relative to `dirfd`),
// not a dot directory, a name the DOS side can show, not a mount point.
bool walkWouldEnter(int dirfd, const std::string &canonicalDir, const char *name, unsigned char type);

// The read-ahead of the tree walk rooted at the open directory `rootFd`
// (canonical path `canonical`, whose subdirectories are `subdirectories`).
// Paths below it are "." and "./a/b". Started at most once per walk; none
// when VESKO_READAHEAD=0, on one processor, or for a small tree.
void walkAheadStart(int rootFd, const std::string &canonical, const std::vector<std::string> &subdirectories);
bool walkAheadActive();

// The listing of `relative` below the walk's root from the read-ahead.
// False when there is none or its read failed: the caller reads it itself.
bool walkAheadTake(const std::string &relative, ReadAheadListing &listing);

// Ends the read-ahead and joins its threads (the end of a walk, of the run).
void walkAheadStop();

// Worker threads the read-ahead has started in this process, for tests.
unsigned walkAheadThreadsStarted();

#endif
