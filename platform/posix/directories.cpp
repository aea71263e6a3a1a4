// The drive queries, and the changes of the current drive and directory,
// which the shell can follow through the file named by VESKO_CDFILE.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/posix/drives.h"
#include "platform/posix/errors.h"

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
    const char *data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<size_t>(n);
    }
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
