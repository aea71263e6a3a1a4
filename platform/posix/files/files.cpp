// Files: the entry just found opened for reading (regular files only),
// read, closed, its attributes set and the entry deleted; the log file
// created; standard output written.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/endask.h"
#include "platform/platform.h"
#include "platform/posix/terminal/console.h"
#include "platform/posix/terminal/ttytext.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/walk/entryinfo.h"
#include "platform/posix/errors.h"
#include "platform/posix/process.h"
#include "platform/posix/walk/search.h"
#include "platform/posix/files/writeall.h"

// The handle of what is not a regular file (a FIFO, a device, a socket): it
// is never opened and reads as empty.
enum : FileHandle { kEmptyHandle = -2 };

enum : int { kStdout = 1 };

static bool stdoutGone; // the reader of a pipe has left

// An entry found another way than through its enumeration: the directory
// part of `path` resolved like any DOS path, the name taken exactly.
struct EntryPlace {
    int dirfd;
    bool ownsFd;
    std::string name;
    std::string hostPath;
};

static IoStatus placeOf(const DirEntry &entry, TextView path, EntryPlace &place) {
    place.ownsFd = false;
    if (locateEntry(entry, place.dirfd, place.name, place.hostPath))
        return kIoOk;
    if (path.cut) {
        setErrorDetail("the path was cut short");
        return kErrNameTooLong;
    }
    size_t start = nameStart(path);
    char drive = 0;
    PathParts real;
    IoStatus status = resolveDosDirectory(path.data, start, place.dirfd, drive, real);
    if (status != kIoOk)
        return status;
    place.ownsFd = true;
    place.name.assign(path.data + start, path.length - start);
    place.hostPath = hostPathOf(drive, real, place.name);
    return kIoOk;
}

// What the last attribute change did to its file, so that a deletion that
// fails afterwards leaves the file as it was: its mode, and the byte in its
// user.DOSATTRIB if it has one; and the change time it left, which the
// deletion's check takes as the file's own.
struct AttributeChange {
    bool valid;
    dev_t device;
    ino_t inode;
    mode_t mode;     // the permission bits before the change
    bool stored;     // it had a readable user.DOSATTRIB
    uint8_t attr;    // the byte that held
    int64_t changed; // st_ctim after the change, nanoseconds (0: unknown)
};
static AttributeChange lastChange;

// kIoOk while the name still holds the file the search returned, not
// another put in its place since (as while a question waited) nor the same
// rewritten; kIoEntryChanged when it holds another file, kIoEntryGone when
// it holds none. A status call that fails otherwise is a failure of its
// own, not a sign of change.
static IoStatus checkStillTheEntry(const DirEntry &entry, const EntryPlace &place) {
    struct stat st;
    if (fstatat(place.dirfd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? static_cast<IoStatus>(kIoEntryGone)
                               : hostFailure(errno, HostOp::kFile, place.hostPath.c_str());
    bool ours = lastChange.valid && lastChange.device == st.st_dev && lastChange.inode == st.st_ino;
    return entryIsAsReturned(entry, st, ours ? lastChange.changed : 0) ? static_cast<IoStatus>(kIoOk)
                                                                       : static_cast<IoStatus>(kIoEntryChanged);
}

// What `act` makes of the entry's place, the place let go again; the status
// of placing the entry where that fails.
template <typename Act> static IoStatus atPlaceOf(const DirEntry &entry, TextView path, Act act) {
    EntryPlace place;
    IoStatus status = placeOf(entry, path, place);
    if (status != kIoOk)
        return status;
    status = act(place);
    if (place.ownsFd)
        close(place.dirfd);
    return status;
}

// Opens a regular file without following a link and without blocking on
// it; anything else gives the empty handle.
static IoStatus openRegular(const EntryPlace &place, FileHandle &handle) {
    struct stat st;
    if (fstatat(place.dirfd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return hostFailure(errno, HostOp::kFile, place.hostPath.c_str());
    handle = kEmptyHandle;
    if (!S_ISREG(st.st_mode))
        return kIoOk;
    int fd = openat(place.dirfd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        return kIoOk; // it became a link since: not a regular file
    if (fd < 0)
        return hostFailure(errno, HostOp::kFile, place.hostPath.c_str());
    int err = fstat(fd, &st) != 0 ? errno : fd > INT16_MAX ? EMFILE : 0;
    if (err != 0 || !S_ISREG(st.st_mode)) { // a failure, or no longer a regular file
        close(fd);
        if (err != 0)
            return hostFailure(err, HostOp::kFile, place.hostPath.c_str());
        return kIoOk;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = static_cast<FileHandle>(fd);
    return kIoOk;
}

IoStatus platformOpenEntry(const DirEntry &entry, TextView path, FileHandle &handle) {
    clearErrorDetail();
    return atPlaceOf(entry, path, [&](const EntryPlace &place) { return openRegular(place, handle); });
}

IoStatus platformRead(FileHandle handle, uint8_t *buffer, uint16_t wanted, uint16_t &got) {
    clearErrorDetail();
    got = 0;
    if (handle == kEmptyHandle)
        return kIoOk;
    for (;;) {
        ssize_t n = read(handle, buffer, wanted);
        if (n >= 0) {
            got = static_cast<uint16_t>(n);
            return kIoOk;
        }
        if (errno != EINTR)
            return hostFailure(errno, HostOp::kRead, nullptr);
    }
}

IoStatus platformClose(FileHandle handle) {
    clearErrorDetail();
    if (handle == kEmptyHandle)
        return kIoOk;
    // Linux releases the descriptor even when close reports EINTR.
    if (close(handle) != 0 && errno != EINTR)
        return hostFailure(errno, HostOp::kWrite, nullptr);
    return kIoOk;
}

IoStatus platformCreate(TextView name, FileHandle &handle) {
    clearErrorDetail();
    std::string file(name.data, name.length);
    if (name.cut) {
        setErrorDetail("the name was cut short");
        return kErrNameTooLong;
    }
    // A link in its place (planted in a folder others may write) is never
    // followed: it would empty its target, wherever that is. Nor is anything
    // but a plain file written: a FIFO there would hold the run forever.
    // The file is emptied only once it is known to be one.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    int err = fd < 0 ? errno : 0;
    struct stat st;
    if (err == 0 && fstat(fd, &st) != 0)
        err = errno;
    bool plain = err == 0 && S_ISREG(st.st_mode);
    if (plain && ftruncate(fd, 0) != 0)
        err = errno;
    if (err != 0 || !plain) {
        if (fd >= 0)
            close(fd);
        char cwd[PATH_MAX];
        std::string where = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + file : file;
        if (err == ELOOP || err == ENXIO || err == 0) { // a bare name: only the name itself can be the link
            setErrorDetail((where + (err == ELOOP ? ": a symbolic link, not followed" : ": not a plain file")).c_str());
            return kErrAccessDenied;
        }
        return hostFailure(err, err == ENOENT ? HostOp::kDirectory : HostOp::kFile, where.c_str());
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = static_cast<FileHandle>(fd);
    return kIoOk;
}

static IoStatus writeFailure(FileHandle handle, int err) {
    if (handle == kStdout && err == EPIPE && !stdoutGone) {
        stdoutGone = true; // what the exit routine still writes there is dropped
        askEnd(141);
        return kIoEndAsked;
    }
    return hostFailure(err, HostOp::kWrite, handle == kStdout ? "standard output" : nullptr);
}

IoStatus platformWrite(FileHandle handle, const char *data, uint32_t count) {
    if (takePendingSignal())
        return kIoEndAsked;
    clearErrorDetail();
    if (handle == kStdout) {
        if (stdoutGone)
            return kIoOk;
        ttyFlush();
    }
    static int stdoutOnTerminal = -1;
    if (handle == kStdout && stdoutOnTerminal < 0)
        stdoutOnTerminal = ttyIsTerminal(kStdout);
    std::string text;
    if (handle == kStdout && stdoutOnTerminal) {
        text = ttySafeText(data, count, isLineEndAlone(data, count));
        data = text.data();
        count = static_cast<uint32_t>(text.size());
    }
    if (handle == kStdout && stdoutOnTerminal)
        ttyFollowOutput(data, count); // the report moves the console's cursor
    int err = writeAll(handle, data, count, takePendingSignal);
    if (err == ECANCELED)
        return kIoEndAsked;
    if (err != 0)
        return writeFailure(handle, err);
    return kIoOk;
}

FileHandle platformStdout() { return kStdout; }

FileHandle platformStderr() { return STDERR_FILENO; }

bool platformEntryHostPath(const DirEntry &entry, TextView dirPath, TextView &path) {
    static std::string hostPath;
    std::string full(dirPath.data, dirPath.length);
    full.append(entry.name.view().data, entry.name.view().length);
    if (full.size() > UINT16_MAX)
        return false;
    TextView fullPath{full.data(), static_cast<uint16_t>(full.size()), dirPath.cut};
    if (atPlaceOf(entry, fullPath, [](const EntryPlace &place) -> IoStatus {
            hostPath = place.hostPath;
            return kIoOk;
        }) != kIoOk)
        return false;
    if (hostPath.size() > UINT16_MAX)
        return false;
    path = TextView{hostPath.data(), static_cast<uint16_t>(hostPath.size()), false};
    return true;
}

bool platformIsConsole(FileHandle handle) { return handle >= 0 && ttyIsTerminal(handle); }


// Sets the mode through a descriptor of the entry itself (`fd`, O_PATH), so
// that no link is followed. False, with errno set, when neither way could.
static bool setMode(const EntryPlace &place, int fd, mode_t mode) {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return chmod(self, mode) == 0 || fchmodat(place.dirfd, place.name.c_str(), mode, 0) == 0;
}

// The read-only bit as owner write permission.
static void setWritable(const EntryPlace &place, bool readOnly) {
    int fd = openat(place.dirfd, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        mode_t old = st.st_mode & 07777;
        mode_t mode = readOnly ? old & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : old | S_IWUSR;
        lastChange.valid = true;
        lastChange.device = st.st_dev;
        lastChange.inode = st.st_ino;
        lastChange.mode = old;
        if (mode != old)
            setMode(place, fd, mode);
    }
    close(fd);
}

void platformSetEntryAttributes(const DirEntry &entry, TextView path, uint8_t attr) {
    clearErrorDetail();
    lastChange = AttributeChange();
    atPlaceOf(entry, path, [&](const EntryPlace &place) -> IoStatus {
        if (checkStillTheEntry(entry, place) != kIoOk) // another file's attributes are not ours to change
            return kIoOk;
        setWritable(place, (attr & kAttrReadOnly) != 0);
        int err = 0;
        lastChange.stored = lastChange.valid && storedAttributes(place.dirfd, place.name.c_str(), lastChange.attr, err);
        storeAttributes(place.dirfd, place.name.c_str(), attr);
        struct stat st;
        if (lastChange.valid && fstatat(place.dirfd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == lastChange.device && st.st_ino == lastChange.inode)
            lastChange.changed = nanosecondsOf(st.st_ctim);
        return kIoOk;
    });
}

void platformRestoreEntryAttributes(const DirEntry &entry, TextView) {
    EntryPlace place;
    // Only the entry as its enumeration knows it: resolving the path again
    // could replace the detail of the failure being reported.
    place.ownsFd = false;
    if (!lastChange.valid || !locateEntry(entry, place.dirfd, place.name, place.hostPath))
        return;
    int fd = openat(place.dirfd, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_dev == lastChange.device && st.st_ino == lastChange.inode) {
        // The stored byte first: a read-only mode would refuse its owner the write.
        if (lastChange.stored)
            storeAttributes(place.dirfd, place.name.c_str(), lastChange.attr);
        // A file left writable must not go unsaid: it lost its protection.
        if ((st.st_mode & 07777) != lastChange.mode && !setMode(place, fd, lastChange.mode))
            addErrorDetail((st.st_mode & S_IWUSR) && !(lastChange.mode & S_IWUSR) ? "not made read-only again"
                                                                                  : "its mode not put back",
                           errno);
    }
    close(fd);
    lastChange = AttributeChange();
}

// Decided by the identity the enumeration recorded for the entry: no status
// of it is read again, so no failure there can pass it for another file.
IoStatus platformEntryIsOpenFile(const DirEntry &entry, TextView path, FileHandle handle, bool &same) {
    clearErrorDetail();
    same = false;
    struct stat held;
    if (handle < 0)
        return kIoOk;
    if (fstat(handle, &held) != 0) {
        if (errno == EBADF)
            return kIoOk; // closed: it holds nothing of this run
        return hostFailure(errno, HostOp::kFile,
                           handle == kStdout ? "standard output" : handle == STDERR_FILENO ? "standard error" : "the log");
    }
    if (!S_ISREG(held.st_mode))
        return kIoOk;
    uint64_t device = 0, inode = 0;
    if (!entryIdentity(entry, device, inode)) {
        // Returned without its detail: its status is asked for now.
        bool gone = false;
        IoStatus status = atPlaceOf(entry, path, [&](const EntryPlace &place) -> IoStatus {
            struct stat found;
            if (fstatat(place.dirfd, place.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
                gone = errno == ENOENT;
                return gone ? static_cast<IoStatus>(kIoOk) : hostFailure(errno, HostOp::kFile, place.hostPath.c_str());
            }
            device = found.st_dev;
            inode = found.st_ino;
            return kIoOk;
        });
        if (status != kIoOk || gone)
            return status;
    }
    same = device == static_cast<uint64_t>(held.st_dev) && inode == static_cast<uint64_t>(held.st_ino);
    return kIoOk;
}

IoStatus platformDeleteEntry(const DirEntry &entry, TextView path) {
    clearErrorDetail();
    // The check and the removal both go through the directory's descriptor,
    // which no rename can redirect; what remains open is a swap of the name
    // itself between the two calls.
    return atPlaceOf(entry, path, [&](const EntryPlace &place) {
        IoStatus status = checkStillTheEntry(entry, place);
        if (status == kIoOk && unlinkat(place.dirfd, place.name.c_str(), 0) != 0)
            status = hostFailure(errno, HostOp::kFile, place.hostPath.c_str());
        return status;
    });
}
