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
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

namespace {

enum Call {
    kOpen, kOpenat, kOpenat2, kGetdents64, kFstatat, kFstat, kStat, kGetxattrat, kLgetxattr, kLsetxattr,
    kChmod, kFchmodat, kUnlinkat, kRead, kWrite, kClose, kTcgetattr, kTcsetattr, kReadlink, kPoll,
    kPthreadCreate, kGetcwd, kIoctl, kFstatfs, kDup, kFcntl, kCalls
};
const char *const kCallNames[kCalls] = {
    "open", "openat", "openat2", "getdents64", "fstatat", "fstat", "stat", "getxattrat", "lgetxattr", "lsetxattr",
    "chmod", "fchmodat", "unlinkat", "read", "write", "close", "tcgetattr", "tcsetattr", "readlink", "poll",
    "pthread_create", "getcwd", "ioctl", "fstatfs", "dup", "fcntl"};

enum FdClass { kNoFd, kFile, kTty, kPipe, kDir, kOther, kClasses };
const char *const kClassNames[kClasses] = {"-", "file", "tty", "pipe", "dir", "other"};

enum : int { kShort = -1 };

struct Rule {
    Call call;
    unsigned long nth;
    bool onward;
    int error; // an errno, or kShort
    int fdClass; // kNoFd: no fd filter
    char path[128]; // "" : no path filter
    std::atomic<unsigned long> seen;
};

enum : int { kMaxRules = 8 };
Rule rules[kMaxRules];
int ruleCount;
std::atomic<unsigned long> counts[kCalls][kClasses];
int logFd = -1;
std::atomic<int> ready; // 0 not yet, 1 being set up, 2 done

struct Errno {
    const char *name;
    int value;
};
const Errno kErrnos[] = {{"EIO", EIO},       {"EACCES", EACCES}, {"EPERM", EPERM},   {"ENOMEM", ENOMEM},
                         {"ENOSPC", ENOSPC}, {"EINTR", EINTR},   {"EAGAIN", EAGAIN}, {"EROFS", EROFS},
                         {"EMFILE", EMFILE}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY},   {"EDQUOT", EDQUOT},
                         {"ENOTTY", ENOTTY}, {"ENFILE", ENFILE}, {"ESTALE", ESTALE}};

// The real functions.
typedef int (*OpenFn)(const char *, int, ...);
typedef int (*OpenatFn)(int, const char *, int, ...);
typedef ssize_t (*GetdentsFn)(int, void *, size_t);
typedef int (*FstatatFn)(int, const char *, struct stat *, int);
typedef int (*FstatFn)(int, struct stat *);
typedef int (*StatFn)(const char *, struct stat *);
typedef long (*SyscallFn)(long, ...);
typedef ssize_t (*LgetxattrFn)(const char *, const char *, void *, size_t);
typedef int (*LsetxattrFn)(const char *, const char *, const void *, size_t, int);
typedef int (*ChmodFn)(const char *, mode_t);
typedef int (*FchmodatFn)(int, const char *, mode_t, int);
typedef int (*UnlinkatFn)(int, const char *, int);
typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*WriteFn)(int, const void *, size_t);
typedef int (*CloseFn)(int);
typedef int (*TcgetattrFn)(int, struct termios *);
typedef int (*TcsetattrFn)(int, int, const struct termios *);
typedef ssize_t (*ReadlinkFn)(const char *, char *, size_t);
typedef int (*PollFn)(void *, unsigned long, int);
typedef int (*PthreadCreateFn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
typedef char *(*GetcwdFn)(char *, size_t);
typedef int (*IoctlFn)(int, unsigned long, ...);
typedef int (*FstatfsFn)(int, void *);
typedef int (*DupFn)(int);
typedef int (*FcntlFn)(int, int, ...);

struct Real {
    OpenFn open;
    OpenatFn openat;
    GetdentsFn getdents64;
    FstatatFn fstatat;
    FstatFn fstat;
    StatFn stat;
    SyscallFn syscall;
    LgetxattrFn lgetxattr;
    LsetxattrFn lsetxattr;
    ChmodFn chmod;
    FchmodatFn fchmodat;
    UnlinkatFn unlinkat;
    ReadFn read;
    WriteFn write;
    CloseFn close;
    TcgetattrFn tcgetattr;
    TcsetattrFn tcsetattr;
    ReadlinkFn readlink;
    PollFn poll;
    PthreadCreateFn pthreadCreate;
    GetcwdFn getcwd;
    IoctlFn ioctl;
    FstatfsFn fstatfs;
    DupFn dup;
    FcntlFn fcntl;
};
Real real;

template <typename Fn> void look(Fn &fn, const char *name) { fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

void logLine(const char *text) {
    if (logFd >= 0 && real.write != nullptr && real.write(logFd, text, strlen(text)) < 0) {
        // Nothing to do: the test then misses a line and says so.
    }
}

bool parseRule(char *text, Rule &rule) {
    char *fields[4] = {nullptr, nullptr, nullptr, nullptr};
    int n = 0;
    for (char *p = text; n < 4; ++n) {
        fields[n] = p;
        p = strchr(p, ':');
        if (p == nullptr) {
            ++n;
            break;
        }
        *p++ = '\0';
    }
    if (n < 3)
        return false;
    int call = -1;
    for (int i = 0; i < kCalls; ++i)
        if (strcmp(fields[0], kCallNames[i]) == 0)
            call = i;
    if (call < 0)
        return false;
    rule.call = static_cast<Call>(call);
    char *end = nullptr;
    rule.nth = strtoul(fields[1], &end, 10);
    rule.onward = end != nullptr && *end == '+';
    if (rule.nth == 0)
        return false;
    rule.error = 0;
    if (strcmp(fields[2], "short") == 0)
        rule.error = kShort;
    for (const Errno &e : kErrnos)
        if (strcmp(fields[2], e.name) == 0)
            rule.error = e.value;
    if (rule.error == 0)
        return false;
    rule.fdClass = kNoFd;
    rule.path[0] = '\0';
    if (fields[3] != nullptr && strncmp(fields[3], "fd=", 3) == 0) {
        for (int i = 1; i < kClasses; ++i)
            if (strcmp(fields[3] + 3, kClassNames[i]) == 0)
                rule.fdClass = i;
        if (rule.fdClass == kNoFd)
            return false;
    } else if (fields[3] != nullptr && fields[3][0] == '~') {
        snprintf(rule.path, sizeof rule.path, "%s", fields[3] + 1);
    } else if (fields[3] != nullptr && fields[3][0] != '\0') {
        return false;
    }
    rule.seen = 0;
    return true;
}

void setUp() {
    look(real.open, "open");
    look(real.openat, "openat");
    look(real.getdents64, "getdents64");
    look(real.fstatat, "fstatat");
    look(real.fstat, "fstat");
    look(real.stat, "stat");
    look(real.syscall, "syscall");
    look(real.lgetxattr, "lgetxattr");
    look(real.lsetxattr, "lsetxattr");
    look(real.chmod, "chmod");
    look(real.fchmodat, "fchmodat");
    look(real.unlinkat, "unlinkat");
    look(real.read, "read");
    look(real.write, "write");
    look(real.close, "close");
    look(real.tcgetattr, "tcgetattr");
    look(real.tcsetattr, "tcsetattr");
    look(real.readlink, "readlink");
    look(real.poll, "poll");
    look(real.pthreadCreate, "pthread_create");
    look(real.getcwd, "getcwd");
    look(real.ioctl, "ioctl");
    look(real.fstatfs, "fstatfs");
    look(real.dup, "dup");
    look(real.fcntl, "fcntl");
    const char *log = getenv("VESKO_INJECT_LOG");
    if (log != nullptr && log[0] != '\0') {
        logFd = real.open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // Kept apart from the descriptors the program expects to be free.
        if (logFd >= 0 && logFd < 100) {
            int high = real.fcntl(logFd, F_DUPFD_CLOEXEC, 100);
            if (high >= 0) {
                real.close(logFd);
                logFd = high;
            }
        }
    }
    const char *spec = getenv("VESKO_INJECT");
    if (spec == nullptr)
        return;
    static char copy[1024];
    snprintf(copy, sizeof copy, "%s", spec);
    for (char *save = nullptr, *part = strtok_r(copy, ";", &save); part != nullptr && ruleCount < kMaxRules;
         part = strtok_r(nullptr, ";", &save)) {
        if (!parseRule(part, rules[ruleCount])) {
            char line[256];
            snprintf(line, sizeof line, "bad-rule %s\n", part);
            logLine(line);
            continue;
        }
        ++ruleCount;
    }
}

void ensureSetUp() {
    if (ready.load(std::memory_order_acquire) == 2)
        return;
    int expected = 0;
    if (ready.compare_exchange_strong(expected, 1)) {
        setUp();
        ready.store(2, std::memory_order_release);
        return;
    }
    while (ready.load(std::memory_order_acquire) != 2) {
    }
}

int classOf(int fd) {
    struct stat st;
    if (fd < 0 || real.fstat(fd, &st) != 0)
        return kOther;
    if (S_ISREG(st.st_mode))
        return kFile;
    if (S_ISDIR(st.st_mode))
        return kDir;
    if (S_ISFIFO(st.st_mode))
        return kPipe;
    if (S_ISCHR(st.st_mode)) {
        struct termios t;
        return real.tcgetattr(fd, &t) == 0 ? kTty : kOther;
    }
    return kOther;
}

// Counts the call and says whether it fails, and how: 0 to go on.
int decide(Call call, int fd, const char *path) {
    ensureSetUp();
    if (fd == logFd && fd >= 0)
        return 0;
    int cls = fd >= 0 ? classOf(fd) : kNoFd;
    counts[call][cls].fetch_add(1);
    int verdict = 0;
    for (int i = 0; i < ruleCount; ++i) {
        Rule &r = rules[i];
        if (r.call != call || (r.fdClass != kNoFd && r.fdClass != cls) ||
            (r.path[0] != '\0' && (path == nullptr || strstr(path, r.path) == nullptr)))
            continue;
        unsigned long n = r.seen.fetch_add(1) + 1;
        if (verdict == 0 && (n == r.nth || (r.onward && n > r.nth))) {
            verdict = r.error;
            char line[256];
            snprintf(line, sizeof line, "fired %s %lu %d %s\n", kCallNames[call], n, r.error,
                     path != nullptr ? path : kClassNames[cls]);
            logLine(line);
        }
    }
    return verdict;
}

// A failure with errno set, in the call's own form.
template <typename T> T fail(int error, T value) {
    errno = error;
    return value;
}

// The threads of the process now, from /proc/self/task.
unsigned liveThreads() {
    int fd = real.open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[4096];
    unsigned n = 0;
    for (;;) {
        ssize_t got = real.getdents64(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const struct Record {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            } *d = reinterpret_cast<const Record *>(buffer + at);
            if (d->name[0] != '.')
                ++n;
            at += d->reclen;
        }
    }
    real.close(fd);
    return n;
}

__attribute__((destructor)) void report() {
    if (logFd < 0)
        return;
    // A joined thread may still be listed for a moment while the kernel
    // lets it go; one that was never joined stays. Wait up to 2 s for the
    // others to leave before counting them as alive.
    unsigned live = liveThreads();
    for (int waited = 0; live > 1 && waited < 2000; ++waited) {
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
        live = liveThreads();
    }
    char threads[64];
    snprintf(threads, sizeof threads, "threads %u\n", live);
    logLine(threads);
    for (int c = 0; c < kCalls; ++c)
        for (int k = 0; k < kClasses; ++k) {
            unsigned long n = counts[c][k].load();
            if (n == 0)
                continue;
            char line[128];
            snprintf(line, sizeof line, "count %s %s %lu\n", kCallNames[c], kClassNames[k], n);
            logLine(line);
        }
    for (int i = 0; i < ruleCount; ++i) {
        char line[128];
        snprintf(line, sizeof line, "seen %d %s %lu\n", i, kCallNames[rules[i].call], rules[i].seen.load());
        logLine(line);
    }
}

} // namespace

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
