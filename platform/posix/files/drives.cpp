// The drive operations: the current drive, changes of drive and directory
// (which the shell follows through the file named by VESKO_CDFILE), the
// drive queries, and typed directories looked up or shown. The table they
// read is drivetable.cpp's, the host's directories are opened by dosdirs.cpp.
#include "platform/posix/files/drives.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/posix/errors.h"
#include "platform/posix/files/writeall.h"
#include "platform/posix/textview.h"

char platformCurrentDrive() { return currentDrive(); }

// The roots' identities are taken when the search starts, so that a root
// mounted after set-up is still recognised.
void platformSearchDrivesApart(bool apart) { identifyDriveRoots(apart); }

bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder) {
    static std::string key;
    static std::vector<std::string> folders;
    std::string text(dir.data, dir.length);
    if (which == 0 || text != key) { // looked up afresh for every scope
        key = text;
        folders = typedFoldersOf(dir);
    }
    if (which >= folders.size())
        return false;
    const std::string &chosen = folders[which];
    folder.assign(textViewOf(chosen));
    return true;
}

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
    letter = upperAscii(letter);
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
    name.assign(textViewOf(quoted));
    return true;
}

