// A preloaded library that fails chosen system calls of the program under
// test, so that the fault tests can fail "the Nth call of kind X" exactly
// once (or from the Nth on) with a chosen errno, whichever thread makes it.
//
//   LD_PRELOAD=libvesko_inject.so
//   VESKO_INJECT="RULE;RULE..."    RULE = CALL:WHEN:ERROR[:FILTER]
//     CALL    one of the names in kCalls below
//     WHEN    N (the Nth call that passes the filter) or N+ (that one and
//             every later one)
//     ERROR   an errno name (EIO, EACCES, ...), or "short" for write: the
//             call writes half of what it was given and says so
//     FILTER  fd=file|tty|pipe|dir (what the descriptor is), or ~TEXT (the
//             path holds TEXT)
//   VESKO_INJECT_LOG=FILE   receives "fired CALL N ERROR" for each failure
//             made, and at the end of the process "count CALL CLASS N" for
//             every call seen (CLASS is the descriptor's kind, or "-") and
//             "seen I CALL N" for each rule: the calls that passed its filter;
//             and "threads N": the threads still alive as the process ends
//             (every reader of the read-ahead must have been joined)
//
// Counts are process-wide and atomic: the read-ahead's workers and the walk
// share them. The real calls are reached through dlsym(RTLD_NEXT); a
// sanitizer's interceptors, linked into the program, come before this
// library and reach it the same way.
#include "inject.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

using namespace inject;

extern "C" {

int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    int e = decide(kOpen, -1, path);
    return e != 0 ? fail(e, -1) : real.open(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    int e = decide(kOpenat, -1, path);
    return e != 0 ? fail(e, -1) : real.openat(dirfd, path, flags, mode);
}

ssize_t getdents64(int fd, void *buffer, size_t size) {
    int e = decide(kGetdents64, fd, nullptr);
    return e != 0 ? fail(e, static_cast<ssize_t>(-1)) : real.getdents64(fd, buffer, size);
}

int fstatat(int dirfd, const char *path, struct stat *st, int flags) {
    int e = decide(kFstatat, -1, path);
    return e != 0 ? fail(e, -1) : real.fstatat(dirfd, path, st, flags);
}

int fstat(int fd, struct stat *st) {
    int e = decide(kFstat, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.fstat(fd, st);
}

int stat(const char *path, struct stat *st) {
    int e = decide(kStat, -1, path);
    return e != 0 ? fail(e, -1) : real.stat(path, st);
}

// The calls the program makes through syscall(2): openat2 and getxattrat.
long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long &x : a)
        x = va_arg(ap, long);
    va_end(ap);
    ensureSetUp();
    int e = 0;
    if (number == SYS_openat2)
        e = decide(kOpenat2, -1, reinterpret_cast<const char *>(a[1]));
    else if (number == SYS_getxattrat)
        e = decide(kGetxattrat, -1, reinterpret_cast<const char *>(a[1]));
    return e != 0 ? fail(e, -1L) : real.syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ssize_t lgetxattr(const char *path, const char *name, void *value, size_t size) {
    int e = decide(kLgetxattr, -1, path);
    return e != 0 ? fail(e, static_cast<ssize_t>(-1)) : real.lgetxattr(path, name, value, size);
}

int lsetxattr(const char *path, const char *name, const void *value, size_t size, int flags) {
    int e = decide(kLsetxattr, -1, path);
    return e != 0 ? fail(e, -1) : real.lsetxattr(path, name, value, size, flags);
}

int chmod(const char *path, mode_t mode) {
    int e = decide(kChmod, -1, path);
    return e != 0 ? fail(e, -1) : real.chmod(path, mode);
}

int fchmodat(int dirfd, const char *path, mode_t mode, int flags) {
    int e = decide(kFchmodat, -1, path);
    return e != 0 ? fail(e, -1) : real.fchmodat(dirfd, path, mode, flags);
}

int unlinkat(int dirfd, const char *path, int flags) {
    int e = decide(kUnlinkat, -1, path);
    return e != 0 ? fail(e, -1) : real.unlinkat(dirfd, path, flags);
}

ssize_t read(int fd, void *buffer, size_t size) {
    int e = decide(kRead, fd, nullptr);
    return e != 0 ? fail(e, static_cast<ssize_t>(-1)) : real.read(fd, buffer, size);
}

ssize_t write(int fd, const void *data, size_t size) {
    int e = decide(kWrite, fd, nullptr);
    if (e == kShort && size > 1)
        return real.write(fd, data, size / 2);
    return e > 0 ? fail(e, static_cast<ssize_t>(-1)) : real.write(fd, data, size);
}

int close(int fd) {
    int e = decide(kClose, fd, nullptr);
    if (e != 0) {
        // Linux lets the descriptor go even when close reports a failure.
        real.close(fd);
        return fail(e, -1);
    }
    return real.close(fd);
}

int tcgetattr(int fd, struct termios *t) {
    int e = decide(kTcgetattr, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.tcgetattr(fd, t);
}

int tcsetattr(int fd, int when, const struct termios *t) {
    int e = decide(kTcsetattr, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.tcsetattr(fd, when, t);
}

ssize_t readlink(const char *path, char *buffer, size_t size) {
    int e = decide(kReadlink, -1, path);
    return e != 0 ? fail(e, static_cast<ssize_t>(-1)) : real.readlink(path, buffer, size);
}

int poll(void *fds, unsigned long count, int timeout) {
    int e = decide(kPoll, -1, nullptr);
    return e != 0 ? fail(e, -1) : real.poll(fds, count, timeout);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
    int e = decide(kPthreadCreate, -1, nullptr);
    return e != 0 ? e : real.pthreadCreate(thread, attr, start, arg);
}

char *getcwd(char *buffer, size_t size) {
    int e = decide(kGetcwd, -1, nullptr);
    return e != 0 ? fail(e, static_cast<char *>(nullptr)) : real.getcwd(buffer, size);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    int e = decide(kIoctl, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.ioctl(fd, request, arg);
}

int fstatfs(int fd, void *buffer) {
    int e = decide(kFstatfs, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.fstatfs(fd, buffer);
}

int dup(int fd) {
    int e = decide(kDup, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.dup(fd);
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    long arg = va_arg(ap, long);
    va_end(ap);
    int e = decide(kFcntl, fd, nullptr);
    return e != 0 ? fail(e, -1) : real.fcntl(fd, command, arg);
}
}
