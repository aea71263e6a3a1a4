// File systems that hold no files of the user's (proc, sysfs, devpts, ...):
// a search never enters them.
#ifndef VESKO_PLATFORM_POSIX_WALK_PSEUDOFS_H
#define VESKO_PLATFORM_POSIX_WALK_PSEUDOFS_H

#include <sys/stat.h>

// True when the entry whose status is `st` lies on such a file system, as
// the mount table says. When the mount table cannot be read, `unknown` is
// set and the caller asks pseudoFileSystemOfFd once the directory is open.
bool onPseudoFileSystem(const struct stat &st, bool &unknown);

// The same question answered by the file system's type number.
bool pseudoFileSystemOfFd(int fd);

// The check made from a mount table's text (the format of
// /proc/self/mountinfo), for tests: true when `st_dev` is the device of a
// pseudo file system mounted there.
bool mountTableMarksPseudo(const char *mountinfo, dev_t device);

#endif
