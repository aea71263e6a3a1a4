// The drive table: which host directory each letter stands for, the current
// drive and each drive's current directory, read once from the drive map;
// DOS paths taken apart against it, and host paths made of its parts.
#include "platform/posix/files/drivetable.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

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

void splitHostPath(const std::string &path, PathParts &parts) {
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

// ---- The drive map -----------------------------------------------------------

bool parseDriveMap(const char *value, DriveMap &map, std::string &problem) {
    map = DriveMap();
    map.given = value != nullptr;
    // Only a variable that is not set means the default map: an empty one
    // (a script's variable left empty, a typo) maps no drive, as ";" does,
    // rather than the whole host.
    std::string list = value != nullptr ? value : "C=/";
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(at, end - at);
        at = end + 1;
        if (entry.empty())
            continue;
        if (entry.size() < 3 || !isAsciiLetter(entry[0]) || entry[1] != '=') {
            problem = "VESKO_DRIVES: \"" + entry + "\" is not LETTER=DIRECTORY";
            return false;
        }
        map.entries.push_back(DriveMapEntry{upperAscii(entry[0]), entry.substr(2), entry});
    }
    return true;
}

bool drivesSetUp(const DriveMap &map, const char *workingDir, std::string &problem) {
    for (Drive &d : drives)
        d = Drive();
    for (const DriveMapEntry &e : map.entries) {
        Drive &d = driveOf(e.letter);
        d.mapped = true;
        d.root = canonicalRoot(e.dir, workingDir);
    }
    if (map.entries.empty()) {
        problem = "VESKO_DRIVES maps no drive";
        return false;
    }
    chooseCurrentDrive(workingDir != nullptr ? workingDir : "", map.entries[0].letter);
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

bool drivesChecked(const DriveMap &map, std::string &problem) {
    if (!map.given)
        return true;
    bool given[26] = {};
    for (const DriveMapEntry &e : map.entries) {
        const std::string &root = e.dir;
        struct stat st;
        const char *why = nullptr;
        if (given[e.letter - 'A'])
            why = "the letter is mapped twice";
        else if (root[0] != '/')
            why = "the directory must be an absolute path";
        else if (stat(root.c_str(), &st) != 0)
            why = errno == ENOENT || errno == ENOTDIR ? "no such directory" : strerror(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "not a directory";
        else
            canSearch(root, why); // `why` says why not, if it cannot be searched
        given[e.letter - 'A'] = true;
        if (why != nullptr) {
            problem = "VESKO_DRIVES: \"" + e.text + "\": " + why;
            return false;
        }
    }
    return true;
}

bool drivesSetUp(const char *value, const char *workingDir, std::string &problem) {
    DriveMap map;
    return parseDriveMap(value, map, problem) && drivesSetUp(map, workingDir, problem);
}

bool drivesChecked(const char *value, std::string &problem) {
    DriveMap map;
    return parseDriveMap(value, map, problem) && drivesChecked(map, problem);
}

// ---- The table ---------------------------------------------------------------

static bool drivesApart;

void identifyDriveRoots(bool apart) {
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
char currentDrive() { return currentLetter; }

bool dosPathStart(const char *text, size_t length, char &drive, size_t &at, bool &absolute) {
    at = 0;
    drive = currentLetter;
    if (length >= 2 && isAsciiLetter(text[0]) && text[1] == ':') {
        drive = upperAscii(text[0]);
        at = 2;
    }
    absolute = at < length && (text[at] == '\\' || text[at] == '/');
    return driveMapped(drive);
}

bool splitDosPath(const char *text, size_t length, char &drive, PathParts &parts) {
    size_t at = 0;
    bool absolute = false;
    if (!dosPathStart(text, length, drive, at, absolute))
        return false;
    parts = absolute ? PathParts() : driveOf(drive).current;
    forEachDosComponent(
        text, length, at, [&](size_t from, size_t n) { parts.push_back(std::string(text + from, n)); },
        [&] {
            if (!parts.empty())
                parts.pop_back();
        });
    return true;
}


char driveHolding(const std::string &path) {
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
