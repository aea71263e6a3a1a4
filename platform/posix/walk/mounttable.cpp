/*
 * Reads the kernel's mount list into one table at the first question and answers from it what is
 * mounted where. mountEntries and mayBeMountPoint go through mountTableReadable, which starts the
 * one load; the two functions that take a descriptor ask the host directly, and the trust answer
 * is kept in a map by device. Table and map are plain globals without a lock, so calls that may
 * fill them must not overlap.
 */
#include "platform/posix/walk/mounttable.h"

#include <limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <set>

namespace {

struct MountTable {
    bool loaded = false;
    bool readable = false;
    std::vector<MountEntry> entries;
    std::set<std::string> points;
};
MountTable table;

std::map<dev_t, bool> trustedDevices;

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeMountPath(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs three octal digits after the backslash: \040 gives 0 * 64 + 4 * 8 + 0 =
        // 32, a blank. Anything shorter is copied as it stands.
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

void load() {
    // Set before the open, so that a failed read is not tried again at each question.
    table.loaded = true;
    FILE *f = fopen("/proc/self/mountinfo", "re");
    if (f == nullptr)
        return;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&line, &capacity, f)) > 0) {
        std::string text(line, static_cast<size_t>(n));
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        MountEntry entry;
        if (!parseMountLine(text, entry))
            continue;
        table.points.insert(entry.point);
        table.entries.push_back(std::move(entry));
    }
    free(line);
    fclose(f);
    // A file that gave no usable line counts as unreadable.
    table.readable = !table.entries.empty();
}

} // namespace

bool parseMountLine(const std::string &line, MountEntry &entry) {
    unsigned major = 0, minor = 0;
    if (sscanf(line.c_str(), "%*u %*u %u:%u", &major, &minor) != 2)
        return false;
    // The mount point is the fifth field; fields are split by single blanks.
    size_t at = 0;
    for (int skip = 0; skip < 4; ++skip) {
        at = line.find(' ', at);
        if (at == std::string::npos)
            return false;
        ++at;
    }
    size_t end = line.find(' ', at);
    // Searched from the end of the mount point, so that the optional fields, however many, are
    // passed over.
    size_t dash = line.find(" - ", end == std::string::npos ? at : end);
    if (end == std::string::npos || dash == std::string::npos)
        return false;
    size_t typeStart = dash + 3;
    size_t typeEnd = line.find(' ', typeStart);
    // Written only once all checks have passed: a false return leaves the caller's entry as it
    // was.
    entry.device = makedev(major, minor);
    entry.point = unescapeMountPath(line.substr(at, end - at));
    entry.type = line.substr(typeStart, typeEnd == std::string::npos ? std::string::npos : typeEnd - typeStart);
    return true;
}

bool mountTableReadable() {
    if (!table.loaded)
        load();
    return table.readable;
}

const std::vector<MountEntry> &mountEntries() {
    mountTableReadable();
    return table.entries;
}

bool mayBeMountPoint(const std::string &path) {
    return !mountTableReadable() || table.points.count(path) != 0;
}

std::string canonicalPathOfFd(int fd) {
    char link[32];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path);
    // readlink cuts silently and adds no NUL, so a full buffer may hold a cut path and counts as
    // unknown.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path || path[0] != '/')
        return std::string();
    std::string text(path, static_cast<size_t>(n));
    if (text.size() > 10 && text.compare(text.size() - 10, 10, " (deleted)") == 0)
        return std::string();
    return text;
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
    // A failed fstatfs is kept as untrusted too.
    trustedDevices[device] = trusted;
    return trusted;
}
