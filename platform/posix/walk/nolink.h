// Opening and reading entries relative to a directory's descriptor without
// ever following a symbolic link: what the walk and its read-ahead use.
#ifndef VESKO_PLATFORM_POSIX_WALK_NOLINK_H
#define VESKO_PLATFORM_POSIX_WALK_NOLINK_H

#include <sys/types.h>

// Opens the directory `path` below `dirfd` for reading, never through a
// link, never across a mount, never above `dirfd`. -1 with errno on failure.
int openBeneath(int dirfd, const char *path);

// getxattrat(2) of `name` in the directory `dirfd`, the entry itself (a
// link is not followed). -1 with errno ENOSYS where the kernel lacks it.
// Safe on any thread.
ssize_t getXattrAt(int dirfd, const char *name, const char *attr, void *value, size_t size);

// True when a getdents64 that left room for one more record of any name
// has given the directory's last entry, so that no second call is needed
// to see the end: on the local file systems whose readers fill the buffer
// while entries remain (ext4, XFS, tmpfs), by their type number.
bool shortReadEndsListing(int fd);

// True when every request to the file system of `fd` goes to a server or a
// daemon and waits for its answer: NFS, SMB, 9P, Ceph, AFS, FUSE.
bool readsWaitOnServer(int fd);
enum : size_t { kLongestDirectoryRecord = 280 }; // 19 bytes, a 255-byte name and its NUL, aligned to 8

// The status of an open file as this host knows it already: on a network
// file system, what its client keeps of the inode, however old, at no round
// trip to the server; good for what never changes (device, inode number).
// -1 with errno on failure.
struct stat;
int cachedStatus(int fd, struct stat &st);

#endif
