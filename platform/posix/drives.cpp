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
#include "platform/samename.h"

// Keeps one static table of 26 drives, and resolves DOS and host paths against it. drivesSetUp
// fills the table and must succeed before the lookups are used, since they trust a drive's root to
// be non-empty. A DOS path goes through splitDosPath, which works on text alone, then
// openDriveDirectory, which opens one component at a time and collects the host's spelling. The
// drive and directory changes store that spelling back into the table only once the directory has
// been opened. The process's own working directory follows the current drive alone; the other
// drives' directories are merely remembered here.
struct Drive {
    bool mapped;
    std::string root; // absolute, no trailing slash except "/" itself
    // Components below the root, so an empty list means the root itself.
    PathParts current;
    bool identified; // the root's identity below is known
    dev_t device;
    ino_t inode;
};

static Drive drives[26];
// Kept in upper case by each assignment, so it can be compared directly with the letter
// splitDosPath gives.
static char currentLetter = 'C';

// There is no range check: the letter must be A to Z in either case, or the index falls outside
// the table. driveMapped tests for that before it calls this.
static Drive &driveOf(char letter) { return drives[upperAscii(letter) - 'A']; }

static bool sameFolded(const std::string &a, const char *b) {
    size_t n = strlen(b);
    if (a.size() > kTextCapacity || n > kTextCapacity)
        return false;
    return sameNameFolded(TextView{a.data(), static_cast<uint16_t>(a.size()), false},
                          TextView{b, static_cast<uint16_t>(n), false});
}

static void splitHostPath(const std::string &path, PathParts &parts) {
    parts.clear();
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        // Leading, doubled and trailing slashes yield no component: "/a//b/" gives "a" and "b".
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
    // Stops at one character, so "/" survives as the root that rootHolds and hostPathOf expect.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

static bool rootHolds(const std::string &root, const std::string &path) {
    if (root == "/")
        return path[0] == '/';
    // The character after the prefix must be a slash or the end: "/srv/a" holds "/srv/a/b" but not
    // "/srv/ab".
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The current drive holds the working directory (the longest root wins); if
// none does, it is the first drive mapped, at its root.
static void chooseCurrentDrive(const std::string &working, char firstLetter) {
    currentLetter = firstLetter;
    // Roots have at least one character, so 0 can stand for "no drive holds it". With C=/ and
    // D=/home/u and the working directory /home/u/src, C sets best to 1, D raises it to 7, and D
    // becomes current at "src". Equal roots keep the lower letter, because the comparison is
    // strict.
    size_t best = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive &d = drives[i];
        if (d.mapped && !working.empty() && rootHolds(d.root, working) && d.root.size() > best) {
            best = d.root.size();
            currentLetter = static_cast<char>('A' + i);
        }
    }
    Drive &d = driveOf(currentLetter);
    // Without a holding drive, the directory stays as addEntry left it, empty, which is the root.
    if (best > 0)
        splitHostPath(working.substr(d.root == "/" ? 0 : d.root.size()), d.current);
}

static bool addEntry(const std::string &entry, const char *workingDir, char &first, std::string &problem) {
    // Three characters is the shortest valid entry, as in "C=/". This also ensures that
    // canonicalRoot gets a non-empty directory.
    if (entry.size() < 3 || !isAsciiLetter(entry[0]) || entry[1] != '=') {
        problem = "VESKO_DRIVES: \"" + entry + "\" is not LETTER=DIRECTORY";
        return false;
    }
    // A letter given again overwrites its earlier root here; it is drivesChecked that refuses
    // duplicates.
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
    // Each pass moves past the separator, or past the end when there is none, so the loop stops
    // once the last entry is taken.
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
    // Only a variable that is not set means the default map: an empty one
    // (a script's variable left empty, a typo) maps no drive, as ";" does,
    // rather than the whole host.
    for (const std::string &entry : entriesOf(value != nullptr ? value : "C=/"))
        if (!addEntry(entry, workingDir, first, problem))
            return false;
    if (first == 0) {
        problem = "VESKO_DRIVES maps no drive";
        return false;
    }
    chooseCurrentDrive(workingDir != nullptr ? workingDir : "", first);
    return true;
}

// A root the run could not read or enter would be searched as an empty
// drive; the user named it, so the run stops before any search instead.
static bool canSearch(const std::string &root, const char *&why) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
        why = strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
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
        else
            canSearch(root, why); // `why` says why not, if it cannot be searched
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
        // Passing false clears every identity. A root that cannot be examined stays unidentified,
        // and heldApartByOtherDrive then passes over it.
        d.identified = apart && d.mapped && stat(d.root.c_str(), &st) == 0;
        d.device = d.identified ? st.st_dev : 0;
        d.inode = d.identified ? st.st_ino : 0;
    }
}

bool heldApartByOtherDrive(char drive, dev_t device, ino_t inode) {
    if (!drivesApart)
        return false;
    const Drive &own = driveOf(drive);
    // Tells a walk's own root from a directory met further down, because the lower-letter rule
    // applies only when two drives share a root.
    bool ownRoot = own.identified && own.device == device && own.inode == inode;
    for (int i = 0; i < 26; ++i) {
        const Drive &d = drives[i];
        char letter = static_cast<char>('A' + i);
        if (letter == upperAscii(drive) || !d.identified || d.device != device || d.inode != inode)
            continue;
        // With C and D on one directory, D's walk finds C lower and leaves it, while C's walk
        // passes over D and searches it. If E's walk meets that directory below its own root,
        // either match is enough to hold it apart.
        if (!ownRoot || letter < upperAscii(drive))
            return true;
    }
    return false;
}

bool driveMapped(char letter) { return isAsciiLetter(letter) && driveOf(letter).mapped; }
// The reference points into the table, so it shows later changes to that drive's root. The letter
// must be valid, as for driveOf.
const std::string &driveRoot(char letter) { return driveOf(letter).root; }
const PathParts &driveCurrentDir(char letter) { return driveOf(letter).current; }
void setDriveCurrentDir(char letter, const PathParts &parts) { driveOf(letter).current = parts; }
void setCurrentDrive(char letter) { currentLetter = upperAscii(letter); }
char platformCurrentDrive() { return currentLetter; }

// Drive letters are recognised only before a colon, and both slashes separate. If D's current
// directory is "a", "b", then "D:..\x" gives "a", "x", while "D:\x" gives just "x". `drive` is set
// even when the answer is false.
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
    // Copied, so that ".." shortens the caller's list and not the drive's remembered directory.
    // "D:" alone therefore names that directory.
    parts = absolute ? PathParts() : driveOf(drive).current;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\\' && text[end] != '/')
            ++end;
        std::string part(text + at, end - at);
        if (part == "..") {
            // At the root, ".." has nothing to take back and is ignored.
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
        // Only a longer root replaces the one found, so the lowest letter wins between drives on
        // the same root.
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
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].find_first_of(";\\") != std::string::npos)
            return ""; // no DOS path can show it
        dos += (i ? "\\" : "") + parts[i];
    }
    return dos;
}

// A PATH item as the shell reads it, byte for byte: empty and "." are the
// working directory, a relative item lies below it. An item with "." or ".."
// among its names is taken where the host resolves it (through links, as the
// shell's lookup goes), for the DOS view would take ".." back by the text.
// Empty when it names nothing.
static std::string hostDirOfItem(const std::string &item, const char *workingDir) {
    std::string path = item;
    if (item.empty() || item[0] != '/') {
        if (workingDir == nullptr || workingDir[0] != '/')
            return "";
        path = item.empty() || item == "." ? std::string(workingDir) : std::string(workingDir) + "/" + item;
    }
    bool dotted = false;
    PathParts parts;
    splitHostPath(path, parts);
    for (const std::string &p : parts)
        dotted = dotted || p == "." || p == "..";
    char resolved[PATH_MAX];
    if (dotted || path.find_first_of(";\\") != std::string::npos)
        return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
    return path;
}

std::string dosSearchPathOf(const char *hostList, const char *workingDir) {
    std::string list = hostList != nullptr ? hostList : "";
    std::string dos;
    std::vector<std::pair<dev_t, ino_t>> seen;
    size_t at = 0;
    while (!list.empty() && at <= list.size()) { // a trailing ':' is an empty item too
        size_t end = list.find(':', at);
        if (end == std::string::npos)
            end = list.size();
        std::string item = hostDirOfItem(list.substr(at, end - at), workingDir);
        at = end + 1;
        struct stat st;
        if (item.empty() || stat(item.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue; // names no folder: the shell would find nothing there either
        std::pair<dev_t, ino_t> identity(st.st_dev, st.st_ino);
        bool again = false;
        for (const auto &s : seen)
            again = again || s == identity;
        std::string converted = !again ? dosPathOfHost(item) : "";
        if (converted.empty())
            continue;
        seen.push_back(identity);
        dos += (dos.empty() ? "" : ";") + converted;
    }
    return dos.empty() && !list.empty() ? ";" : dos;
}

std::string hostPathOf(char drive, const PathParts &parts) {
    std::string path = driveRoot(drive);
    for (const std::string &p : parts) {
        // Avoids a double slash when the root is "/". The drive must be mapped, because back()
        // needs a non-empty string.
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
    // ENOTDIR counts as well, because a plain file "data" may sit beside a directory "DATA". Other
    // errors, such as a refused permission, are returned without a search.
    if (err != ENOENT && err != ENOTDIR)
        return -1;
    fd = openCaseVariant(dirfd, typed, real, flags);
    // Report why the exact name failed, not whatever the listing left in errno.
    if (fd < 0)
        errno = err;
    return fd;
}

int openDriveDirectory(char drive, const PathParts &parts, PathParts &real) {
    real.clear();
    // O_PATH needs no read permission on the directory itself, and the descriptor still serves for
    // openat and fchdir.
    int fd = open(driveRoot(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i < parts.size(); ++i) {
        std::string name;
        int next = openSubdirectory(fd, parts[i], name, O_PATH);
        // close may change errno, which callers read when the result is -1.
        int err = errno;
        close(fd);
        fd = next;
        errno = err;
        // After a failed step the name is empty, so `real` is meaningful only with a valid
        // descriptor.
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
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || !sameFolded(typed, e->d_name))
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
    drive = currentLetter;
    if (length >= 2 && isAsciiLetter(text[0]) && text[1] == ':') {
        drive = upperAscii(text[0]);
        at = 2;
    }
    if (!driveMapped(drive))
        return false;
    levels.clear();
    if (!(at < length && (text[at] == '\\' || text[at] == '/')))
        for (const std::string &p : driveOf(drive).current)
            levels.push_back(TypedLevel{p, std::string::npos, 0});
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\\' && text[end] != '/')
            ++end;
        std::string part(text + at, end - at);
        if (part == "..") {
            if (!levels.empty())
                levels.pop_back();
        } else if (!part.empty() && part != ".") {
            levels.push_back(TypedLevel{part, at, end - at});
        }
        at = end + 1;
    }
    return true;
}

// Twins of twins multiply: a run searches at most this many folders for
// one typed directory.
enum : size_t { kMostTypedFolders = 64 };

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

bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder) {
    static std::string key;
    static std::vector<std::string> folders;
    std::string text(dir.data, dir.length);
    if (which == 0 || text != key) { // looked up afresh for every scope
        key = text;
        folders.clear();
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
            folders.push_back(text);
    }
    if (which >= folders.size())
        return false;
    const std::string &chosen = folders[which];
    folder.assign(TextView{chosen.data(), static_cast<uint16_t>(chosen.size() < kTextCapacity ? chosen.size() : kTextCapacity),
                           chosen.size() > kTextCapacity});
    return true;
}

IoStatus resolveDosDirectory(const char *text, size_t length, int &fd, char &drive, PathParts &real) {
    PathParts parts;
    if (!splitDosPath(text, length, drive, parts)) {
        setErrorDetail("drive not mapped in VESKO_DRIVES");
        return kErrInvalidDrive;
    }
    // On success the caller owns the descriptor and must close it.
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
    // O_NOCTTY keeps a terminal named here from becoming the process's controlling terminal.
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return;
    std::string line = hostPathOf(drive, parts) + "\n";
    writeAll(fd, line.data(), line.size());
    close(fd);
}

static bool fileSystemOf(uint8_t drive, struct statvfs &fs) {
    // Drives are numbered from 1 for A to 26 for Z; 0 is refused and not taken as the current
    // drive.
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
    // Divide first, since the product could overflow. With 4096-byte blocks, counts above
    // 2251799813685247 give the largest value instead. A block size of 0 skips the division and
    // gives 0.
    if (blockSize != 0 && blocks > static_cast<fsblkcnt_t>(largest / static_cast<FileSize>(blockSize)))
        return largest;
    return static_cast<FileSize>(blocks) * static_cast<FileSize>(blockSize);
}

FileSize platformDriveFreeSpace(uint8_t drive) {
    struct statvfs fs;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize, not f_bsize. -1
    // marks a drive that could not be queried.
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
    // Entering through the descriptor guarantees that the directory just resolved is the one
    // entered, even if its path is renamed meanwhile.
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
    // Opening it was the whole test: the process stays where it is, and the caller records `real`
    // for that drive.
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
    // openDriveDirectory clears this at its start, so the second attempt keeps nothing of the
    // first.
    PathParts real;
    // A remembered directory that has gone since leaves the drive at its root.
    if (!enter(letter, driveCurrentDir(letter), real) && !enter(letter, PathParts(), real)) {
        hostFailure(errno, HostOp::kDirectory, driveRoot(letter).c_str());
        return;
    }
    // Recorded only after the process has moved, so a failure leaves the table as it was. If the
    // fallback was used, `real` is empty and the vanished directory is forgotten.
    setDriveCurrentDir(letter, real);
    setCurrentDrive(letter);
    tellShell(letter, real);
}

IoStatus platformChangeDir(TextView dir) {
    clearErrorDetail();
    // Refused before any lookup, because a shortened name could match a different directory.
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
    // With C current, "D:\x" only changes what D remembers: it is checked by reach, and neither
    // the process nor the shell moves. On the current drive the process moves first.
    bool current = drive == platformCurrentDrive();
    if (!(current ? enter(drive, parts, real) : reach(drive, parts, real)))
        return hostFailure(errno, HostOp::kDirectory, hostPathOf(drive, parts).c_str());
    setDriveCurrentDir(drive, real);
    if (current)
        tellShell(drive, real);
    return kIoOk;
}

// Does nothing here: the text is left as it was passed.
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
