/* The sequential floor of a directory walk on Linux: per directory one
 * openat, getdents64 with a 64 KiB buffer until it returns 0, one close;
 * depth first, subdirectories known from d_type alone. Nothing is matched,
 * stat'ed or printed: no single-threaded walker can do less and still visit
 * every directory. Prints the number of directories and entries seen.
 *
 *   getdents_floor DIR
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kBufferSize = 64 * 1024, kMaxDepth = 256 };

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static unsigned long long directories, entries;

/* One buffer per depth: the parent's listing stays intact while a child is
 * read, so every directory is read once, front to back. */
static char *buffers[kMaxDepth];

static void walk(int parent, const char *name, int depth) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    ++directories;
    if (!buffers[depth] && !(buffers[depth] = malloc(kBufferSize))) {
        perror("malloc");
        exit(2);
    }
    char *buffer = buffers[depth];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buffer, kBufferSize);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            struct linux_dirent64 *d = (struct linux_dirent64 *)(buffer + at);
            at += d->d_reclen;
            if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
                continue;
            ++entries;
            /* The buffer of this depth is reused by no deeper call. */
            if (d->d_type == 4 /* DT_DIR */ && depth + 1 < kMaxDepth)
                walk(fd, d->d_name, depth + 1);
        }
    }
    close(fd);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    walk(AT_FDCWD, argv[1], 0);
    printf("%llu directories, %llu entries\n", directories, entries);
    return 0;
}
