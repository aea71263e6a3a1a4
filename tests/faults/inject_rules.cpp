// The rules of the library that fails chosen system calls: read from
// VESKO_INJECT once, matched against every call, and logged with the
// counts and the threads still alive at the end.
#include "inject.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace inject {

// Finds the real functions behind the wrappers, turns VESKO_INJECT into rules, and gives each
// wrapped call its verdict. A wrapper asks decide(), which has ensureSetUp() run setUp() the first
// time, counts the call and tries it against the rules; report() writes the totals as the library
// is unloaded. Rules are written only during set-up, and later only their atomic counters change,
// so threads read them without a lock. The code here calls wrapped functions through `real`, since
// a plain call would enter the wrapper and be counted or failed itself.
Real real;

namespace {

// Indexed by Call, so the order must be that of the enum. A name left out would leave a null
// pointer at the end for strcmp to read.
const char *const kCallNames[kCalls] = {
    "open", "openat", "openat2", "getdents64", "fstatat", "fstat", "stat", "getxattrat", "lgetxattr", "lsetxattr",
    "chmod", "fchmodat", "unlinkat", "read", "write", "close", "tcgetattr", "tcsetattr", "readlink", "poll",
    "pthread_create", "getcwd", "ioctl", "fstatfs", "dup", "fcntl"};

// kNoFd does double duty: a call without a descriptor is counted under it, and in a rule it means
// no descriptor filter.
enum FdClass { kNoFd, kFile, kTty, kPipe, kDir, kOther, kClasses };
const char *const kClassNames[kClasses] = {"-", "file", "tty", "pipe", "dir", "other"};

struct Rule {
    Call call;
    // Counted from 1; parseRule rejects 0.
    unsigned long nth;
    bool onward;
    int error; // an errno, or kShort
    int fdClass; // kNoFd: no fd filter
    char path[128]; // "" : no path filter
    // Counts the calls that passed this rule's filter, not every call of its kind, and goes on
    // counting after the rule has fired.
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
                         {"ENOTTY", ENOTTY}, {"ENFILE", ENFILE}, {"ESTALE", ESTALE}, {"ELOOP", ELOOP}};

// Fn is deduced from the member passed in, so each pointer is cast to its own signature.
template <typename Fn> void look(Fn &fn, const char *name) { fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

// Each line goes out in a single write on a descriptor opened for appending, so that lines from
// different threads don't overwrite one another.
void logLine(const char *text) {
    if (logFd >= 0 && real.write != nullptr && real.write(logFd, text, strlen(text)) < 0) {
        // Nothing to do: the test then misses a line and says so.
    }
}

// Cuts the text in place at its colons. "read:3+:EIO:fd=pipe" becomes four fields: from the third
// read of a pipe onward, fail with EIO. The rule may be half filled when the result is false.
bool parseRule(char *text, Rule &rule) {
    char *fields[4] = {nullptr, nullptr, nullptr, nullptr};
    int n = 0;
    for (char *p = text; n < 4; ++n) {
        fields[n] = p;
        p = strchr(p, ':');
        // The break skips the loop's own increment, so n is raised here to count the last field:
        // "close:1:EIO" ends with n at 3.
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
    // strtoul stops at the first character that is no digit, so "3+" gives 3 with end on the plus.
    // Text without a number gives 0 and is rejected below.
    rule.nth = strtoul(fields[1], &end, 10);
    rule.onward = end != nullptr && *end == '+';
    if (rule.nth == 0)
        return false;
    // 0 stands for an unknown name here. It can't be a rule's error, because decide() returns 0 to
    // let a call go on.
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
        // Starts at 1 to pass over "-", which is the mark for having no descriptor and not a class
        // to filter by.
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

// The pointers come first, because opening and moving the log already goes through them.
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
            // Asks for the lowest free descriptor from 100 up. If that fails, the log stays on its
            // low descriptor.
            int high = real.fcntl(logFd, F_DUPFD_CLOEXEC, 100);
            if (high >= 0) {
                real.close(logFd);
                logFd = high;
            }
        }
    }
    const char *spec = getenv("VESKO_INJECT");
    // Without rules the calls are still counted, and logged if a log was named.
    if (spec == nullptr)
        return;
    // strtok_r and parseRule write null bytes into the text, so they work on a copy and leave the
    // environment as it was.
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
        // Raised only for a valid rule, so the next part overwrites a rejected one.
        ++ruleCount;
    }
}


// A character device is a terminal only if tcgetattr succeeds on it; /dev/null, for example, is
// "other".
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

} // namespace

void ensureSetUp() {
    if (ready.load(std::memory_order_acquire) == 2)
        return;
    int expected = 0;
    // Only one thread can move `ready` from 0 to 1, and the rest wait below. setUp() must not
    // reach a wrapper: its own thread would then wait here for itself.
    if (ready.compare_exchange_strong(expected, 1)) {
        setUp();
        // The release pairs with the acquire loads, so a thread that reads 2 also sees the
        // finished pointers and rules.
        ready.store(2, std::memory_order_release);
        return;
    }
    while (ready.load(std::memory_order_acquire) != 2) {
    }
}

int decide(Call call, int fd, const char *path) {
    ensureSetUp();
    // Leaves the log out of the counts. The test for fd >= 0 is needed because without a log logFd
    // is -1, the same value that calls without a descriptor pass.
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
        // Each thread gets a number of its own, so exactly one call is the nth.
        unsigned long n = r.seen.fetch_add(1) + 1;
        // The first rule to fire decides, but later ones still count the call. With
        // "read:2:EIO;read:3:EINTR" the second read fails with EIO and the third with EINTR.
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

// The threads of the process now, from /proc/self/task.
static unsigned liveThreads() {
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
            // Follows the layout of the kernel's linux_dirent64. Records vary in length, so reclen
            // leads to the next one.
            const struct Record {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            } *d = reinterpret_cast<const Record *>(buffer + at);
            // Passes over "." and ".."; each other entry is one thread.
            if (d->name[0] != '.')
                ++n;
            at += d->reclen;
        }
    }
    real.close(fd);
    return n;
}

__attribute__((destructor)) static void report() {
    if (logFd < 0)
        return;
    // A joined thread may still be listed for a moment while the kernel
    // lets it go; one that was never joined stays. Wait up to 2 s for the
    // others to leave before counting them as alive.
    unsigned live = liveThreads();
    // One live thread is the one running this. A count of 0, when the directory can't be opened,
    // ends the wait at once.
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
    // The index is the rule's place among the accepted ones, so a rejected rule shifts those
    // behind it.
    for (int i = 0; i < ruleCount; ++i) {
        char line[128];
        snprintf(line, sizeof line, "seen %d %s %lu\n", i, kCallNames[rules[i].call], rules[i].seen.load());
        logLine(line);
    }
}

} // namespace inject
