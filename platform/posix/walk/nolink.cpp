/*
 * Wraps Linux calls that work from a descriptor, and sorts file systems by the type number fstatfs
 * gives. The calls report failure as -1 with errno; the two type questions answer false when
 * fstatfs fails. The only state kept between calls is the flag that getxattrat is missing.
 */
#include "platform/posix/walk/nolink.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdint.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464 // one number on every architecture
#endif

namespace {

// Handed to the kernel by address and size, so the fields must keep this order and these widths: 8
// + 4 + 4 = 16 bytes.
struct XattrArgs { // struct xattr_args of the kernel's uapi
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Relaxed order is enough: the flag guards no other data, and a thread that misses it only asks
// the kernel once more.
std::atomic<bool> getxattratMissing{false};

} // namespace

int openBeneath(int dirfd, const char *path) {
    struct open_how how = {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // O_NOFOLLOW guards the last component alone; RESOLVE_NO_SYMLINKS refuses a link anywhere in
    // the path.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    return static_cast<int>(syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

ssize_t getXattrAt(int dirfd, const char *name, const char *attr, void *value, size_t size) {
    if (getxattratMissing.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    XattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    long n = syscall(SYS_getxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
    if (n < 0 && errno == ENOSYS)
        getxattratMissing.store(true, std::memory_order_relaxed);
    return n;
}

int cachedStatus(int fd, struct stat &st) {
    struct statx x;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &x) != 0)
        return -1;
    // Fields not copied below, such as the access time and the owner, read as zero.
    st = {};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_size = static_cast<off_t>(x.stx_size);
    st.st_mtim.tv_sec = x.stx_mtime.tv_sec;
    st.st_mtim.tv_nsec = x.stx_mtime.tv_nsec;
    st.st_ctim.tv_sec = x.stx_ctime.tv_sec;
    st.st_ctim.tv_nsec = x.stx_ctime.tv_nsec;
    return 0;
}

bool readsWaitOnServer(int fd) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    // Some of these numbers have bit 31 set and would be negative in a signed 32-bit f_type; the
    // cast lets them compare equal.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool shortReadEndsListing(int fd) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    unsigned long type = static_cast<unsigned long>(fs.f_type);
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == TMPFS_MAGIC;
}
