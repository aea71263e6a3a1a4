// The host's mounts as /proc/self/mountinfo lists them, read once per run
// and shared by every question about mounts and file systems.
#ifndef VESKO_PLATFORM_POSIX_WALK_MOUNTTABLE_H
#define VESKO_PLATFORM_POSIX_WALK_MOUNTTABLE_H

#include <sys/types.h>

#include <string>
#include <vector>

struct MountEntry {
    dev_t device;      // st_dev of what is mounted there
    std::string point; // the mount point, unescaped
    std::string type;  // the file system type ("ext4", "proc", "fuse.sshfs")
};

// One line of the table: "id parent major:minor root point options
// [optional...] - type source options". False for a line that is not one.
bool parseMountLine(const std::string &line, MountEntry &entry);

// The table, read at the first call. False (and no entries) when it could
// not be read: callers then take their careful way. Read before any thread
// asks; afterwards it only changes at mountTableForget.
bool mountTableReadable();
const std::vector<MountEntry> &mountEntries();

// True when `path` (canonical) is a mount point in the table, or when the
// table could not be read.
bool mayBeMountPoint(const std::string &path);

// The host path of an open directory as the mount table spells paths
// (readlink of /proc/self/fd/N); empty when it cannot be known.
std::string canonicalPathOfFd(int fd);

// True when the listings of the file system of `device`, on which `fd` is
// open, give each subdirectory's true identity: its inode as the entry's
// d_ino and the parent's device (so no subvolumes or overlays). Asked of the
// host once per device.
bool listingIdentityTrusted(int fd, dev_t device);

#endif
