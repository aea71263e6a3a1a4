// DOS directories opened on the host: each component found by its exact
// spelling, else by the case rule, and a typed directory's twins (folders
// that differ only in case) listed in the order the host lists them.
#include "platform/posix/files/dosdirs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errors.h"
#include "platform/samename.h"
#include "platform/text.h"

static bool sameFolded(const std::string &a, const char *b) {
    size_t n = strlen(b);
    if (a.size() > kTextCapacity || n > kTextCapacity)
        return false;
    return sameNameFolded(TextView{a.data(), static_cast<uint16_t>(a.size()), false},
                          TextView{b, static_cast<uint16_t>(n), false});
}

// The first entry other than `typed` itself that equals it without regard
// to case and opens as a directory.
static int openCaseVariant(int dirfd, const std::string &typed, std::string &real, int flags) {
    int readable = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return -1;
    DIR *dir = fdopendir(readable);
    if (dir == nullptr) {
        close(readable);
        return -1;
    }
    int fd = -1;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, typed.c_str()) == 0 || !sameFolded(typed, e->d_name))
            continue;
        fd = openat(dirfd, e->d_name, flags | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            real = e->d_name;
            break;
        }
    }
    closedir(dir);
    return fd;
}

int openSubdirectory(int dirfd, const std::string &typed, std::string &real, int flags) {
    int fd = openat(dirfd, typed.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        real = typed;
        return fd;
    }
    int err = errno;
    if (err != ENOENT && err != ENOTDIR)
        return -1;
    fd = openCaseVariant(dirfd, typed, real, flags);
    if (fd < 0)
        errno = err;
    return fd;
}

int openDriveDirectory(char drive, const PathParts &parts, PathParts &real) {
    real.clear();
    int fd = open(driveRoot(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i < parts.size(); ++i) {
        std::string name;
        int next = openSubdirectory(fd, parts[i], name, O_PATH);
        int err = errno;
        close(fd);
        fd = next;
        errno = err;
        real.push_back(name);
    }
    return fd;
}

// ---- Typed folders -----------------------------------------------------------

// The folders of `parent` that one typed level names: the folder of that
// exact spelling alone, else every folder equal to it by the case rule, in
// the order the host lists them.
static PathParts foldersNamed(int parent, const std::string &typed) {
    PathParts found;
    struct stat st;
    if (fstatat(parent, typed.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        found.push_back(typed);
        return found;
    }
    int readable = openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = readable >= 0 ? fdopendir(readable) : nullptr;
    if (dir == nullptr) {
        if (readable >= 0)
            close(readable);
        return found;
    }
    while (struct dirent *e = readdir(dir)) {
        if (isDotEntry(e->d_name) || !sameFolded(typed, e->d_name))
            continue;
        if (fstatat(parent, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            found.push_back(e->d_name);
    }
    closedir(dir);
    return found;
}

// A level of a typed directory below its drive's root, as splitDosPath
// takes it, and where its name stands in the text (npos: a level of the
// drive's current directory, which the text does not hold).
struct TypedLevel {
    std::string name;
    size_t at, length;
};

static bool typedLevels(const char *text, size_t length, char &drive, std::vector<TypedLevel> &levels) {
    size_t at = 0;
    bool absolute = false;
    if (!dosPathStart(text, length, drive, at, absolute))
        return false;
    levels.clear();
    if (!absolute)
        for (const std::string &p : driveCurrentDir(drive))
            levels.push_back(TypedLevel{p, std::string::npos, 0});
    forEachDosComponent(
        text, length, at,
        [&](size_t from, size_t n) { levels.push_back(TypedLevel{std::string(text + from, n), from, n}); },
        [&] {
            if (!levels.empty())
                levels.pop_back();
        });
    return true;
}

// Every way down the levels from `fd` (owned, closed here), each a list of
// the host's names, appended to `out`. Only a level with twins keeps its
// descriptor while the ways below it are followed.
static void collectFolders(int fd, const std::vector<TypedLevel> &levels, size_t i, PathParts &spelt,
                           std::vector<PathParts> &out) {
    for (; i < levels.size(); ++i) {
        PathParts names = foldersNamed(fd, levels[i].name);
        if (names.size() != 1) {
            size_t mark = spelt.size();
            for (const std::string &name : names) {
                int next = out.size() < kMostTypedFolders ? openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
                if (next < 0)
                    continue;
                spelt.push_back(name);
                collectFolders(next, levels, i + 1, spelt, out);
                spelt.resize(mark);
            }
            close(fd);
            return;
        }
        int next = openat(fd, names[0].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        if (next < 0)
            return;
        fd = next;
        spelt.push_back(names[0]);
    }
    close(fd);
    if (out.size() < kMostTypedFolders)
        out.push_back(spelt);
}

// The typed text with each level's name as the host spells it.
static std::string speltText(TextView typed, const std::vector<TypedLevel> &levels, const PathParts &spelt) {
    std::string text;
    size_t from = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].at == std::string::npos)
            continue;
        text.append(typed.data + from, levels[i].at - from);
        text += spelt[i];
        from = levels[i].at + levels[i].length;
    }
    text.append(typed.data + from, typed.length - from);
    return text;
}


std::vector<std::string> typedFoldersOf(TextView dir) {
    std::vector<std::string> folders;
    char drive = 0;
    std::vector<TypedLevel> levels;
    // A drive's root (the usual scope) has no level to look up.
    bool leveled = !dir.cut && typedLevels(dir.data, dir.length, drive, levels) && !levels.empty();
    int root = leveled ? open(driveRoot(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    std::vector<PathParts> ways;
    PathParts spelt;
    if (root >= 0)
        collectFolders(root, levels, 0, spelt, ways);
    for (const PathParts &way : ways)
        folders.push_back(speltText(dir, levels, way));
    if (folders.empty())
        folders.push_back(std::string(dir.data, dir.length));
    return folders;
}

IoStatus resolveDosDirectory(const char *text, size_t length, int &fd, char &drive, PathParts &real) {
    PathParts parts;
    if (!splitDosPath(text, length, drive, parts)) {
        setErrorDetail("drive not mapped in VESKO_DRIVES");
        return kErrInvalidDrive;
    }
    fd = openDriveDirectory(drive, parts, real);
    if (fd < 0)
        return hostFailure(errno, HostOp::kDirectory, hostPathOf(drive, parts).c_str());
    return kIoOk;
}
