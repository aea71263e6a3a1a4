// A stand-in for a network share: a FUSE file system that shows a host
// directory as it is and answers every request only after a set
// delay, as a server across a network would, while serving many requests at
// once. Its listings carry each entry's type, as NFS and SMB give it, unless
// it is told to leave them out, as some servers do. The kernel keeps nothing
// between requests by default (every lookup, status and listing goes to the
// server), so each run of a tool pays the same round trips; what it has
// learnt of an inode it keeps, as a network client does, until a request
// answers anew or a change made through the mount drops it. Files and
// folders may be made and removed through it (the tests change trees so).
//
//   sharefs SOURCE MOUNTPOINT [-o delay_us=1000] [-o notypes] [-o ro] [-f] [-o max_threads=64]
//   fusermount3 -u MOUNTPOINT
//
// Built by bench/bench.py (and by the tests, which mount it without delay):
//   gcc -O2 -o sharefs bench/sharefs.c $(pkg-config --cflags --libs fuse3)
#define FUSE_USE_VERSION 314
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

struct options {
    const char *source;
    unsigned delay_us;
    int notypes;
};
static struct options opts;
static int sourceFd = -1;

#define OPTION(t, p) {t, offsetof(struct options, p), 1}
static const struct fuse_opt optionSpec[] = {
    {"delay_us=%u", offsetof(struct options, delay_us), 0},
    OPTION("notypes", notypes),
    FUSE_OPT_END,
};

// Every request waits for the round trip first.
static void roundTrip(void) {
    if (opts.delay_us == 0)
        return;
    struct timespec t = {opts.delay_us / 1000000, (long)(opts.delay_us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
    }
}

// FUSE paths start with "/": relative to the source's descriptor.
static const char *rel(const char *path) { return path[1] == 0 ? "." : path + 1; }

static void *shareInit(struct fuse_conn_info *conn, struct fuse_config *cfg) {
    cfg->use_ino = 1;
    cfg->nullpath_ok = 0;
    // Entries come with their attributes only when a lookup asks for them.
    conn->want &= ~(unsigned)(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    return NULL;
}

static int shareGetattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
    (void)fi; // by path always: an open directory's handle is no descriptor
    roundTrip();
    return fstatat(sourceFd, rel(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int shareReadlink(const char *path, char *buf, size_t size) {
    roundTrip();
    ssize_t n = readlinkat(sourceFd, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = 0;
    return 0;
}

static int shareOpen(const char *path, struct fuse_file_info *fi) {
    roundTrip();
    int fd = openat(sourceFd, rel(path), (fi->flags & (O_ACCMODE | O_TRUNC | O_APPEND)) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd + 1;
    return 0;
}

static int shareCreate(const char *path, mode_t mode, struct fuse_file_info *fi) {
    roundTrip();
    int fd = openat(sourceFd, rel(path), (fi->flags & ~O_NOCTTY) | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd + 1;
    return 0;
}

static int shareWrite(const char *path, const char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
    (void)path;
    roundTrip();
    ssize_t n = pwrite((int)fi->fh - 1, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int shareTruncate(const char *path, off_t size, struct fuse_file_info *fi) {
    roundTrip();
    int r = fi != NULL && fi->fh != 0 ? ftruncate((int)fi->fh - 1, size) : -1;
    if (fi == NULL || fi->fh == 0) {
        int fd = openat(sourceFd, rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        r = fd < 0 ? -1 : ftruncate(fd, size);
        int err = errno;
        if (fd >= 0)
            close(fd);
        errno = err;
    }
    return r == 0 ? 0 : -errno;
}

static int shareUnlink(const char *path) {
    roundTrip();
    return unlinkat(sourceFd, rel(path), 0) == 0 ? 0 : -errno;
}

static int shareMkdir(const char *path, mode_t mode) {
    roundTrip();
    return mkdirat(sourceFd, rel(path), mode) == 0 ? 0 : -errno;
}

static int shareRmdir(const char *path) {
    roundTrip();
    return unlinkat(sourceFd, rel(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int shareRead(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
    (void)path;
    roundTrip();
    ssize_t n = pread((int)fi->fh - 1, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int shareRelease(const char *path, struct fuse_file_info *fi) {
    (void)path;
    close((int)fi->fh - 1);
    return 0;
}

struct openDir {
    DIR *dir;
    struct dirent *next; // read but not yet given
    off_t offset;
};

static int shareOpendir(const char *path, struct fuse_file_info *fi) {
    roundTrip();
    int fd = openat(sourceFd, rel(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    struct openDir *d = calloc(1, sizeof *d);
    if (d == NULL || (d->dir = fdopendir(fd)) == NULL) {
        int err = d == NULL ? ENOMEM : errno;
        close(fd);
        free(d);
        return -err;
    }
    fi->fh = (uint64_t)(uintptr_t)d;
    return 0;
}

static int shareReaddir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                        enum fuse_readdir_flags flags) {
    (void)path;
    (void)flags;
    roundTrip();
    struct openDir *d = (struct openDir *)(uintptr_t)fi->fh;
    if (offset != d->offset) {
        seekdir(d->dir, offset);
        d->next = NULL;
        d->offset = offset;
    }
    for (;;) {
        if (d->next == NULL) {
            errno = 0;
            d->next = readdir(d->dir);
            if (d->next == NULL)
                return errno == 0 ? 0 : -errno;
        }
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = d->next->d_ino;
        if (!opts.notypes)
            st.st_mode = (mode_t)DTTOIF(d->next->d_type);
        off_t nextOffset = telldir(d->dir);
        if (fill(buf, d->next->d_name, &st, nextOffset, 0) != 0)
            return 0; // the kernel's buffer is full: the rest comes at the next request
        d->next = NULL;
        d->offset = nextOffset;
    }
}

static int shareReleasedir(const char *path, struct fuse_file_info *fi) {
    (void)path;
    struct openDir *d = (struct openDir *)(uintptr_t)fi->fh;
    closedir(d->dir);
    free(d);
    return 0;
}

static int shareStatfs(const char *path, struct statvfs *st) {
    (void)path;
    roundTrip();
    return fstatvfs(sourceFd, st) == 0 ? 0 : -errno;
}

// Extended attributes through /proc: the *at forms are newer than this
// interface needs to be.
static int procPath(const char *path, char *out, size_t size) {
    int n = snprintf(out, size, "/proc/self/fd/%d/%s", sourceFd, rel(path));
    return n > 0 && (size_t)n < size ? 0 : -ENAMETOOLONG;
}

static int shareGetxattr(const char *path, const char *name, char *value, size_t size) {
    roundTrip();
    char p[PATH_MAX];
    int bad = procPath(path, p, sizeof p);
    if (bad)
        return bad;
    ssize_t n = lgetxattr(p, name, value, size);
    return n < 0 ? -errno : (int)n;
}

static int shareListxattr(const char *path, char *list, size_t size) {
    roundTrip();
    char p[PATH_MAX];
    int bad = procPath(path, p, sizeof p);
    if (bad)
        return bad;
    ssize_t n = llistxattr(p, list, size);
    return n < 0 ? -errno : (int)n;
}

static int shareAccess(const char *path, int mask) {
    roundTrip();
    return faccessat(sourceFd, rel(path), mask, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .init = shareInit,
    .getattr = shareGetattr,
    .readlink = shareReadlink,
    .open = shareOpen,
    .create = shareCreate,
    .read = shareRead,
    .write = shareWrite,
    .truncate = shareTruncate,
    .unlink = shareUnlink,
    .mkdir = shareMkdir,
    .rmdir = shareRmdir,
    .release = shareRelease,
    .opendir = shareOpendir,
    .readdir = shareReaddir,
    .releasedir = shareReleasedir,
    .statfs = shareStatfs,
    .getxattr = shareGetxattr,
    .listxattr = shareListxattr,
    .access = shareAccess,
};

// The first argument that is not an option is the source; the second, the
// mount point, stays for fuse_main.
static int takeSource(void *data, const char *arg, int key, struct fuse_args *args) {
    (void)data;
    (void)args;
    if (key == FUSE_OPT_KEY_NONOPT && opts.source == NULL) {
        opts.source = arg;
        return 0;
    }
    return 1;
}

int main(int argc, char *argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &opts, optionSpec, takeSource) != 0)
        return 1;
    if (opts.source == NULL) {
        fprintf(stderr, "usage: sharefs SOURCE MOUNTPOINT [-o delay_us=N] [-o notypes] [FUSE options]\n");
        return 1;
    }
    sourceFd = open(opts.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sourceFd < 0) {
        perror(opts.source);
        return 1;
    }
    // Nothing kept by the kernel between requests, unless the caller says
    // otherwise after these; the source's owners and modes.
    fuse_opt_insert_arg(&args, 1, "-oentry_timeout=0,attr_timeout=0,negative_timeout=0,default_permissions");
    int status = fuse_main(args.argc, args.argv, &operations, NULL);
    fuse_opt_free_args(&args);
    return status;
}
