// The drive table: which host directory each letter stands for, the current
// drive and each drive's current directory; the resolution of DOS paths
// against it, component by component, without regard to case; the drive
// queries, and the changes of the current drive and directory, which the
// shell can follow through the file named by VESKO_CDFILE.
#include "platform/posix/drives.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/posix/errors.h"
#include "platform/posix/writeall.h"

struct Drive {
    bool mapped;
    std::string root; // absolute, no trailing slash except "/" itself
    PathParts current;
    bool identified; // the root's identity below is known
    dev_t device;
    ino_t inode;
};

static Drive drives[26];
static char currentLetter = 'C';

static Drive &driveOf(char letter) { return drives[upperAscii(letter) - 'A']; }

static bool asciiEqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (upperAscii(*a) != upperAscii(*b))
            return false;
    return *a == *b;
}

static void splitHostPath(const std::string &path, PathParts &parts) {
    parts.clear();
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
}

// The canonical form of a mapped directory: its real path when it exists,
// else the text made absolute, without trailing slashes.
static std::string canonicalRoot(const std::string &dir, const char *workingDir) {
    std::string path = dir;
    if (path[0] != '/' && workingDir != nullptr)
        path = std::string(workingDir) + "/" + path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

static bool rootHolds(const std::string &root, const std::string &path) {
    if (root == "/")
        return path[0] == '/';
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The current drive holds the working directory (the longest root wins); if
// none does, it is the first drive mapped, at its root.
static void chooseCurrentDrive(const std::string &working, char firstLetter) {
    currentLetter = firstLetter;
    size_t best = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive &d = drives[i];
        if (d.mapped && !working.empty() && rootHolds(d.root, working) && d.root.size() > best) {
            best = d.root.size();
            currentLetter = static_cast<char>('A' + i);
        }
    }
    Drive &d = driveOf(currentLetter);
    if (best > 0)
        splitHostPath(working.substr(d.root == "/" ? 0 : d.root.size()), d.current);
}

static bool addEntry(const std::string &entry, const char *workingDir, char &first, std::string &problem) {
    if (entry.size() < 3 || !isAsciiLetter(entry[0]) || entry[1] != '=') {
        problem = "VESKO_DRIVES: \"" + entry + "\" is not LETTER=DIRECTORY";
        return false;
    }
    Drive &d = driveOf(entry[0]);
    d.mapped = true;
    d.root = canonicalRoot(entry.substr(2), workingDir);
    d.current.clear();
    if (first == 0)
        first = upperAscii(entry[0]);
    return true;
}

// The entries of a drive map, the empty ones left out.
static std::vector<std::string> entriesOf(const std::string &list) {
    std::vector<std::string> entries;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)
            entries.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

bool drivesSetUp(const char *value, const char *workingDir, std::string &problem) {
    for (Drive &d : drives)
        d = Drive();
    char first = 0;
    for (const std::string &entry : entriesOf(value != nullptr && value[0] != '\0' ? value : "C=/"))
        if (!addEntry(entry, workingDir, first, problem))
            return false;
    if (first == 0) {
        problem = "VESKO_DRIVES maps no drive";
        return false;
    }
    chooseCurrentDrive(workingDir != nullptr ? workingDir : "", first);
    return true;
}

bool drivesChecked(const char *value, std::string &problem) {
    if (value == nullptr)
        return true;
    bool given[26] = {};
    for (const std::string &entry : entriesOf(value)) {
        if (entry.size() < 3 || !isAsciiLetter(entry[0]) || entry[1] != '=')
            continue; // drivesSetUp names the malformed entry
        std::string root = entry.substr(2);
        struct stat st;
        const char *why = nullptr;
        if (given[upperAscii(entry[0]) - 'A'])
            why = "the letter is mapped twice";
        else if (root[0] != '/')
            why = "the directory must be an absolute path";
        else if (stat(root.c_str(), &st) != 0)
            why = errno == ENOENT || errno == ENOTDIR ? "no such directory" : strerror(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "not a directory";
        given[upperAscii(entry[0]) - 'A'] = true;
        if (why != nullptr) {
            problem = "VESKO_DRIVES: \"" + entry + "\": " + why;
            return false;
        }
    }
    return true;
}

static bool drivesApart;

// The roots' identities are taken when the search starts, so that a root
// mounted after set-up is still recognised.
void platformSearchDrivesApart(bool apart) {
    drivesApart = apart;
    for (Drive &d : drives) {
        struct stat st;
        d.identified = apart && d.mapped && stat(d.root.c_str(), &st) == 0;
        d.device = d.identified ? st.st_dev : 0;
        d.inode = d.identified ? st.st_ino : 0;
    }
}

bool heldApartByOtherDrive(char drive, dev_t device, ino_t inode) {
    if (!drivesApart)
        return false;
    const Drive &own = driveOf(drive);
    bool ownRoot = own.identified && own.device == device && own.inode == inode;
    for (int i = 0; i < 26; ++i) {
        const Drive &d = drives[i];
        char letter = static_cast<char>('A' + i);
        if (letter == upperAscii(drive) || !d.identified || d.device != device || d.inode != inode)
            continue;
        if (!ownRoot || letter < upperAscii(drive))
            return true;
    }
    return false;
}

bool driveMapped(char letter) { return isAsciiLetter(letter) && driveOf(letter).mapped; }
const std::string &driveRoot(char letter) { return driveOf(letter).root; }
const PathParts &driveCurrentDir(char letter) { return driveOf(letter).current; }
void setDriveCurrentDir(char letter, const PathParts &parts) { driveOf(letter).current = parts; }
void setCurrentDrive(char letter) { currentLetter = upperAscii(letter); }
char platformCurrentDrive() { return currentLetter; }

bool splitDosPath(const char *text, size_t length, char &drive, PathParts &parts) {
    size_t at = 0;
    drive = currentLetter;
    if (length >= 2 && isAsciiLetter(text[0]) && text[1] == ':') {
        drive = upperAscii(text[0]);
        at = 2;
    }
    if (!driveMapped(drive))
        return false;
    bool absolute = at < length && (text[at] == '\\' || text[at] == '/');
    parts = absolute ? PathParts() : driveOf(drive).current;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\\' && text[end] != '/')
            ++end;
        std::string part(text + at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return true;
}

// The drive holding a host directory, longest root first; 0 for none.
static char driveHolding(const std::string &path) {
    char best = 0;
    size_t length = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive &d = drives[i];
        if (d.mapped && rootHolds(d.root, path) && (best == 0 || d.root.size() > length)) {
            best = static_cast<char>('A' + i);
            length = d.root.size();
        }
    }
    return best;
}

static std::string dosPathOfHost(const std::string &path) {
    char drive = driveHolding(path);
    if (drive == 0) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr || (drive = driveHolding(resolved)) == 0)
            return "";
        return dosPathOfHost(resolved);
    }
    const std::string &root = driveRoot(drive);
    PathParts parts;
    splitHostPath(path.substr(root == "/" ? 0 : root.size()), parts);
    std::string dos(1, drive);
    dos += ":\\";
    for (size_t i = 0; i < parts.size(); ++i)
        dos += (i ? "\\" : "") + parts[i];
    return dos;
}

// A PATH item as the shell reads it: empty and "." are the working
// directory, a relative item lies below it. Empty when it names nothing.
static std::string hostDirOfItem(const std::string &item, const char *workingDir) {
    if (!item.empty() && item[0] == '/')
        return item;
    if (workingDir == nullptr || workingDir[0] != '/')
        return "";
    if (item.empty() || item == ".")
        return workingDir;
    char resolved[PATH_MAX];
    std::string path = std::string(workingDir) + "/" + item;
    return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

std::string dosSearchPathOf(const char *hostList, const char *workingDir) {
    std::string list = hostList != nullptr ? hostList : "";
    std::string dos;
    size_t at = 0;
    while (!list.empty() && at <= list.size()) { // a trailing ':' is an empty item too
        size_t end = list.find(':', at);
        if (end == std::string::npos)
            end = list.size();
        std::string item = hostDirOfItem(list.substr(at, end - at), workingDir);
        std::string converted = !item.empty() ? dosPathOfHost(item) : "";
        if (!converted.empty())
            dos += (dos.empty() ? "" : ";") + converted;
        at = end + 1;
    }
    return dos.empty() && !list.empty() ? ";" : dos;
}

std::string hostPathOf(char drive, const PathParts &parts) {
    std::string path = driveRoot(drive);
    for (const std::string &p : parts) {
        if (path.back() != '/')
            path += '/';
        path += p;
    }
    return path;
}

std::string hostPathOf(char drive, const PathParts &parts, const std::string &name) {
    std::string path = hostPathOf(drive, parts);
    if (path.back() != '/')
        path += '/';
    return path + name;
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
        if (strcmp(e->d_name, typed.c_str()) == 0 || !asciiEqualNoCase(e->d_name, typed.c_str()))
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

// ---- Drive queries and changes ---------------------------------------------

// Writes the new working directory for the shell, one line, replacing what
// the file held. The change itself is done: a failure here is not the
// change's, so it is not reported.
static void tellShell(char drive, const PathParts &parts) {
    const char *file = getenv("VESKO_CDFILE");
    if (file == nullptr || file[0] == '\0')
        return;
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return;
    std::string line = hostPathOf(drive, parts) + "\n";
    writeAll(fd, line.data(), line.size());
    close(fd);
}

static bool fileSystemOf(uint8_t drive, struct statvfs &fs) {
    if (drive < 1 || drive > 26)
        return false;
    char letter = static_cast<char>('A' + drive - 1);
    if (!driveMapped(letter))
        return false;
    struct stat st;
    const char *root = driveRoot(letter).c_str();
    return stat(root, &st) == 0 && S_ISDIR(st.st_mode) && statvfs(root, &fs) == 0;
}

static FileSize bytesOf(fsblkcnt_t blocks, unsigned long blockSize) {
    const FileSize largest = INT64_MAX;
    if (blockSize != 0 && blocks > static_cast<fsblkcnt_t>(largest / static_cast<FileSize>(blockSize)))
        return largest;
    return static_cast<FileSize>(blocks) * static_cast<FileSize>(blockSize);
}

FileSize platformDriveFreeSpace(uint8_t drive) {
    struct statvfs fs;
    return fileSystemOf(drive, fs) ? bytesOf(fs.f_bavail, fs.f_frsize) : -1;
}

FileSize platformDriveSize(uint8_t drive) {
    struct statvfs fs;
    return fileSystemOf(drive, fs) ? bytesOf(fs.f_blocks, fs.f_frsize) : -1;
}

// Makes a drive's directory the working directory; false with errno set.
static bool enter(char drive, const PathParts &parts, PathParts &real) {
    int fd = openDriveDirectory(drive, parts, real);
    if (fd < 0)
        return false;
    bool done = fchdir(fd) == 0;
    int err = errno;
    close(fd);
    errno = err;
    return done;
}

// Checks that a directory of another drive exists; false with errno set.
static bool reach(char drive, const PathParts &parts, PathParts &real) {
    int fd = openDriveDirectory(drive, parts, real);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

void platformSelectDrive(char letter) {
    clearErrorDetail();
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (!driveMapped(letter)) {
        setErrorDetail("drive not mapped in VESKO_DRIVES");
        return;
    }
    PathParts real;
    // A remembered directory that has gone since leaves the drive at its root.
    if (!enter(letter, driveCurrentDir(letter), real) && !enter(letter, PathParts(), real)) {
        hostFailure(errno, HostOp::kDirectory, driveRoot(letter).c_str());
        return;
    }
    setDriveCurrentDir(letter, real);
    setCurrentDrive(letter);
    tellShell(letter, real);
}

IoStatus platformChangeDir(TextView dir) {
    clearErrorDetail();
    if (dir.cut) {
        setErrorDetail("the directory's name was cut short");
        return kErrNameTooLong;
    }
    char drive = 0;
    PathParts parts;
    if (!splitDosPath(dir.data, dir.length, drive, parts)) {
        setErrorDetail("drive not mapped in VESKO_DRIVES");
        return kErrInvalidDrive;
    }
    PathParts real;
    bool current = drive == platformCurrentDrive();
    if (!(current ? enter(drive, parts, real) : reach(drive, parts, real)))
        return hostFailure(errno, HostOp::kDirectory, hostPathOf(drive, parts).c_str());
    setDriveCurrentDir(drive, real);
    if (current)
        tellShell(drive, real);
    return kIoOk;
}

void platformSpellDirectory(PathText &) {}

// Resolved as the walk resolves its start: an unmapped drive, or a component
// that is not there or no directory, leads nowhere. Any other failure (a
// directory that may not be entered) is left to the walk, which counts it.
DirLookup platformLookUpDirectory(TextView dir) {
    int fd = -1;
    char drive = 0;
    PathParts real;
    IoStatus status = resolveDosDirectory(dir.data, dir.length, fd, drive, real);
    clearErrorDetail();
    if (status == kIoOk) {
        close(fd);
        return kDirFound;
    }
    if (status == kErrInvalidDrive)
        return kDirNoDrive;
    return status == kErrPathNotFound || status == kErrFileNotFound ? kDirMissing : kDirFound;
}

// The drive path of the typed directory, with the typed slashes and name,
// in single quotes so that the shell passes its wildcards and backslashes
// as they are.
bool platformPathAsName(TextView typed, Text &name) {
    std::string path(typed.data, typed.length);
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string dos = dosPathOfHost(dir);
    if (dos.empty()) {
        name.assign(TextView{dir.data(), static_cast<uint16_t>(dir.size()), false});
        return false;
    }
    for (char &c : dos)
        if (c == '\\')
            c = '/';
    if (dos.back() != '/')
        dos += '/';
    dos += path.substr(slash + 1);
    std::string quoted = "'";
    for (char c : dos)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    name.assign(TextView{quoted.data(), static_cast<uint16_t>(quoted.size() < kTextCapacity ? quoted.size() : kTextCapacity),
                         quoted.size() > kTextCapacity});
    return true;
}
