// Host entries seen as DOS entries: attributes from the mode, the name and
// the user.DOSATTRIB extended attribute; dates in the DOS packing.
#include "platform/posix/walk/entryinfo.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/xattr.h>

#include "platform/posix/files/dosattrib.h"
#include "platform/posix/walk/nolink.h"

enum : uint8_t { kStoredBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive };

uint32_t packDosTime(time_t when) {
    struct tm t;
    if (localtime_r(&when, &t) == nullptr || t.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
    if (t.tm_year > 207)
        return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    uint32_t clock = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    return date << 16 | clock;
}

uint8_t hostAttributes(const struct stat &st, const char *name) {
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= kAttrArchive;
    else
        attr |= kAttrSystem;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= kAttrReadOnly;
    if (name[0] == '.' && !isDotEntry(name))
        attr |= kAttrHidden;
    return attr;
}

// The entry as a short path through the directory's descriptor, so that a
// deep directory needs no long path. False when the name does not fit.
static bool procPath(int dirfd, const char *name, char (&path)[PATH_MAX]) {
    int n = snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirfd, name);
    return n > 0 && static_cast<size_t>(n) < sizeof path;
}

// Errors that mean "no stored byte here", not a failed read.
static bool meansNoneStored(int err) {
    return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP || err == ERANGE || err == E2BIG || err == EACCES ||
           err == EPERM;
}

bool storedAttributes(int dirfd, const char *name, uint8_t &attr, int &err) {
    char path[PATH_MAX];
    uint8_t value[256];
    err = 0;
    // Relative to the directory where the kernel can: no path to resolve.
    ssize_t length = getXattrAt(dirfd, name, kDosAttribName, value, sizeof value);
    if (length < 0 && errno == ENOSYS) {
        if (!procPath(dirfd, name, path))
            return false;
        length = lgetxattr(path, kDosAttribName, value, sizeof value);
    }
    if (length < 0 && !meansNoneStored(errno))
        err = errno;
    return length > 0 && parseDosAttrib(value, static_cast<size_t>(length), attr);
}

void storeAttributes(int dirfd, const char *name, uint8_t attr) {
    char path[PATH_MAX];
    uint8_t value[256];
    if (!procPath(dirfd, name, path))
        return;
    ssize_t length = lgetxattr(path, kDosAttribName, value, sizeof value);
    if (length > 0 && rewriteDosAttrib(value, static_cast<size_t>(length), attr))
        lsetxattr(path, kDosAttribName, value, static_cast<size_t>(length), XATTR_REPLACE);
}

uint8_t withStoredAttributes(uint8_t attr, uint8_t stored) {
    return static_cast<uint8_t>((attr & ~kStoredBits) | (stored & kStoredBits));
}

bool entryAttributes(int dirfd, const char *name, const struct stat &st, uint8_t &attr) {
    attr = hostAttributes(st, name);
    uint8_t stored = 0;
    int err = 0;
    if (!isDotEntry(name) && storedAttributes(dirfd, name, stored, err))
        attr = withStoredAttributes(attr, stored);
    errno = err;
    return err == 0;
}
