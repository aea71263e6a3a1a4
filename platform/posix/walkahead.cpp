#include "platform/posix/walkahead.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/limits.h"

#ifndef SYS_getxattrat
#define SYS_getxattrat 464 // one number on every architecture
#endif

namespace {

// Listings read ahead or being read (each holds a descriptor until taken).
enum : size_t { kWindowDirectories = 128 };

struct XattrArgs { // struct xattr_args of the kernel's uapi
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

struct MountPoints {
    bool loaded = false;
    bool readable = false;
    std::set<std::string> paths;
};
MountPoints mountPoints;

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeMountPath(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

void loadMountPoints() {
    mountPoints.loaded = true;
    FILE *f = fopen("/proc/self/mountinfo", "re");
    if (f == nullptr)
        return;
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, f) > 0) {
        // "id parent major:minor root mountpoint ..."
        char *field = line;
        for (int skip = 0; skip < 4 && field != nullptr; ++skip) {
            field = strchr(field, ' ');
            if (field != nullptr)
                ++field;
        }
        if (field == nullptr)
            continue;
        char *end = strchr(field, ' ');
        if (end == nullptr)
            continue;
        mountPoints.paths.insert(unescapeMountPath(std::string(field, end)));
        mountPoints.readable = true;
    }
    free(line);
    fclose(f);
}

std::map<dev_t, bool> trustedDevices;

// The walk's read-ahead: one per tree walk.
ReadAhead *ahead;
int aheadRootFd = -1; // the read-ahead's own descriptor of the root
std::string aheadCanonical; // the walk root's canonical path, set before any worker runs
unsigned threadsStarted;

std::string joinPath(const std::string &dir, const char *name) {
    return dir == "/" ? dir + name : dir + "/" + name;
}

// The worker's rule: the subdirectories of a listing the walk will enter.
void enteredSubdirectories(const ReadAheadListing &listing, std::vector<std::string> &names) {
    std::string canonical = aheadCanonical;
    if (listing.path.size() > 1)
        canonical = joinPath(canonical, listing.path.c_str() + 2);
    forEachDirectoryRecord(listing.records.data(), listing.records.size(), [&](const struct dirent64 &d) {
        if (walkWouldEnter(listing.fd, canonical, d.d_name, d.d_type))
            names.emplace_back(d.d_name);
    });
}

unsigned workerCount() {
    cpu_set_t set;
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
    // One reader a processor, up to 16: on a cold disk readers mostly wait,
    // and every read more in flight shortens the walk (on 15 processors, 8
    // readers matched the fastest parallel finder and 15 beat it, for about
    // 5% more time warm); on two processors two readers beat one (measured);
    // none on one.
    return cpus <= 1 ? 0 : cpus < 16 ? cpus : 16;
}

bool readAheadWanted() {
    const char *value = getenv("VESKO_READAHEAD");
    return value == nullptr || strcmp(value, "0") != 0;
}

} // namespace

std::string canonicalPathOfFd(int fd) {
    char link[32];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path || path[0] != '/')
        return std::string();
    std::string text(path, static_cast<size_t>(n));
    if (text.size() > 10 && text.compare(text.size() - 10, 10, " (deleted)") == 0)
        return std::string();
    return text;
}

bool mayBeMountPoint(const std::string &path) {
    if (!mountPoints.loaded)
        loadMountPoints();
    return !mountPoints.readable || mountPoints.paths.count(path) != 0;
}

bool listingIdentityTrusted(int fd, dev_t device) {
    auto known = trustedDevices.find(device);
    if (known != trustedDevices.end())
        return known->second;
    struct statfs fs;
    bool trusted = false;
    if (fstatfs(fd, &fs) == 0) {
        unsigned long type = static_cast<unsigned long>(fs.f_type);
        trusted = type == EXT4_SUPER_MAGIC || type == TMPFS_MAGIC || type == XFS_SUPER_MAGIC;
    }
    trustedDevices[device] = trusted;
    return trusted;
}

int openBeneath(int dirfd, const char *path) {
    struct open_how how = {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    return static_cast<int>(syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

ssize_t getXattrAt(int dirfd, const char *name, const char *attr, void *value, size_t size) {
    static bool missing;
    if (missing) {
        errno = ENOSYS;
        return -1;
    }
    XattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    long n = syscall(SYS_getxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
    if (n < 0 && errno == ENOSYS)
        missing = true;
    return n;
}

bool walkWouldEnter(int dirfd, const std::string &canonicalDir, const char *name, unsigned char type) {
    size_t length = strlen(name);
    if (name[0] == '.' || length > kNameCapacity || strchr(name, '\\') != nullptr)
        return false;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 || !S_ISDIR(st.st_mode))
            return false;
    } else if (type != DT_DIR) {
        return false;
    }
    return !canonicalDir.empty() && !mayBeMountPoint(joinPath(canonicalDir, name));
}

void walkAheadStart(int rootFd, const std::string &canonical, const std::vector<std::string> &subdirectories) {
    walkAheadStop();
    if (!readAheadWanted() || canonical.empty())
        return;
    ReadAheadOptions options;
    options.threads = workerCount();
    options.windowDirectories = kWindowDirectories;
    if (options.threads == 0)
        return;
    // Its own descriptor: the search may close the root's while the walk is deep.
    aheadRootFd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (aheadRootFd < 0)
        return;
    options.rootFd = aheadRootFd;
    mayBeMountPoint("/"); // the table is read here, before any worker asks
    aheadCanonical = canonical;
    ahead = new ReadAhead(".", subdirectories, enteredSubdirectories, options);
}

bool walkAheadActive() { return ahead != nullptr; }

bool walkAheadTake(const std::string &relative, ReadAheadListing &listing) {
    if (ahead == nullptr)
        return false;
    ahead->take(relative, listing);
    if (listing.error == 0)
        return true;
    if (listing.fd >= 0)
        close(listing.fd);
    listing = ReadAheadListing();
    return false;
}

void walkAheadStop() {
    if (ahead == nullptr)
        return;
    ahead->stop();
    threadsStarted += ahead->counters().threadsStarted;
    delete ahead;
    ahead = nullptr;
    close(aheadRootFd);
    aheadRootFd = -1;
}

unsigned walkAheadThreadsStarted() { return threadsStarted; }
