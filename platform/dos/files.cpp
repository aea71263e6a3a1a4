// The DOS files: open, read, write, create and close by handle; attributes
// and deletion by path.
#include "platform/platform.h"
#include "platform/dos/machine.h"
#include "platform/dos/paths.h"

using namespace dos;

IoStatus platformOpenEntry(const DirEntry &, TextView path, FileHandle &handle) {
    uint16_t ax = 0;
    IoStatus status = pathCall(0x3D00, 0, path, &ax);
    handle = static_cast<FileHandle>(ax);
    return status;
}

IoStatus platformRead(FileHandle handle, uint8_t *buffer, uint16_t wanted, uint16_t &got) {
    Regs r = regs(0x3F00, static_cast<uint16_t>(handle), wanted, offsetOf(buffer));
    int21(r);
    got = r.carry ? 0 : r.ax;
    return r.carry ? r.ax : static_cast<IoStatus>(kIoOk);
}

IoStatus platformClose(FileHandle handle) {
    Regs r = regs(0x3E00, static_cast<uint16_t>(handle));
    int21(r);
    return r.carry ? r.ax : static_cast<IoStatus>(kIoOk);
}

// The full name DOS gives a path (TRUENAME: drive, directories from the
// root, upper case), so that two spellings of one file compare equal.
struct FullName {
    char text[128];
};

static bool fullNameOf(TextView path, FullName &full) {
    AsciiPath p = asciiPath(path);
    Regs r = regs(0x6000);
    r.si = offsetOf(p.text);
    r.di = offsetOf(full.text);
    int21(r);
    return !r.carry;
}

// The file this run created, by handle and full name: DOS has no other way
// to tell that an entry is a file held open.
static FileHandle createdHandle = -1;
static FullName createdName;
static bool createdNameKnown;

IoStatus platformCreate(TextView name, FileHandle &handle) {
    uint16_t ax = 0;
    IoStatus status = pathCall(0x3C00, 0, name, &ax);
    handle = static_cast<FileHandle>(ax);
    if (status == kIoOk) {
        createdHandle = handle;
        createdNameKnown = fullNameOf(name, createdName);
    }
    return status;
}

static IoStatus call(Regs &r) {
    int21(r);
    return r.carry ? r.ax : static_cast<IoStatus>(kIoOk);
}

// Moves a handle's position (`how`: 0 from the start, 1 from here, 2 from
// the end); `at` is the position it moved to.
static IoStatus seekHandle(FileHandle handle, uint8_t how, uint32_t offset, uint32_t &at) {
    Regs r = regs(static_cast<uint16_t>(0x4200 | how), static_cast<uint16_t>(handle),
                  static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset));
    IoStatus status = call(r);
    at = static_cast<uint32_t>(r.dx) << 16 | r.ax;
    return status;
}

// Writes the handle's data to the disk and its size into its directory
// entry, where a new handle of the file reads it.
static IoStatus commit(FileHandle handle) {
    Regs r = regs(0x6800, static_cast<uint16_t>(handle));
    return call(r);
}

// A file's size through a handle of its own.
static IoStatus sizeOfPath(TextView path, uint32_t &size) {
    uint16_t handle = 0;
    IoStatus status = pathCall(0x3D00, 0, path, &handle);
    if (status == kIoOk)
        status = seekHandle(static_cast<FileHandle>(handle), 2, 0, size);
    if (status == kIoOk)
        status = platformClose(static_cast<FileHandle>(handle));
    return status;
}

static bool sameFullName(const FullName &a, const FullName &b) {
    for (uint16_t i = 0; i < sizeof a.text; ++i) {
        if (a.text[i] != b.text[i])
            return false;
        if (a.text[i] == '\0')
            return true;
    }
    return true;
}

// Whether the file a redirected handle writes to is the match. DOS gives no
// name for a handle's file; what writing to it does tells it instead: a
// byte added at its end shows in the match's size, read through a handle
// of its own, only when the two are one file. The byte is taken back (a
// write of nothing cuts the file there) and the position put back. Only a
// match on the handle's drive and of its size is tried so.
static IoStatus isRedirectedFile(TextView path, FileHandle handle, const FullName &full, bool &same) {
    Regs r = regs(0x4400, static_cast<uint16_t>(handle));
    int21(r);
    if (r.carry || (r.dx & 0x80) || full.text[0] != 'A' + (r.dx & 0x1F))
        return kIoOk; // closed, a device, or another drive
    uint32_t position = 0, end = 0, size = 0, grown = 0, back = 0;
    IoStatus status = commit(handle);
    if (status == kIoOk)
        status = seekHandle(handle, 1, 0, position);
    if (status == kIoOk)
        status = seekHandle(handle, 2, 0, end);
    if (status == kIoOk)
        status = sizeOfPath(path, size);
    if (status == kIoOk && size == end) {
        status = platformWrite(handle, "?", 1);
        if (status == kIoOk)
            status = commit(handle);
        if (status == kIoOk) // an emulator that buffers the file writes it out as it moves
            status = seekHandle(handle, 1, 0, back);
        if (status == kIoOk)
            status = sizeOfPath(path, grown);
        IoStatus undone = seekHandle(handle, 0, end, back);
        if (undone == kIoOk)
            undone = platformWrite(handle, "", 0);
        if (undone == kIoOk)
            undone = commit(handle);
        if (status == kIoOk)
            status = undone;
        same = grown == end + 1;
    }
    if (status == kIoOk)
        status = seekHandle(handle, 0, position, back);
    return status;
}

IoStatus platformEntryIsOpenFile(const DirEntry &, TextView path, FileHandle handle, bool &same) {
    same = false;
    if (handle < 0)
        return kIoOk;
    FullName full;
    if (!fullNameOf(path, full))
        return kErrPathNotFound;
    if (handle != createdHandle)
        return isRedirectedFile(path, handle, full, same);
    same = createdNameKnown && sameFullName(full, createdName);
    return kIoOk;
}

// DOS reports a full disk as a short count, not as an error.
IoStatus platformWrite(FileHandle handle, const char *data, uint32_t count) {
    Regs r = regs(0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(count), offsetOf(data));
    int21(r);
    if (r.carry)
        return r.ax;
    return r.ax < count ? kErrDiskFull : kIoOk;
}

FileHandle platformStdout() { return 1; }

FileHandle platformStderr() { return 2; }

// IOCTL device information: bit 7 a device, bit 0 or 1 the console.
bool platformIsConsole(FileHandle handle) {
    Regs r = regs(0x4400, static_cast<uint16_t>(handle));
    int21(r);
    return !r.carry && (r.dx & 0x80) && (r.dx & 0x03);
}

void platformSetEntryAttributes(const DirEntry &, TextView path, uint8_t attr) { pathCall(0x4301, attr, path); }

IoStatus platformDeleteEntry(const DirEntry &, TextView path) { return pathCall(0x4100, 0, path); }

// The search returned the attribute byte the file had before it was cleared.
void platformRestoreEntryAttributes(const DirEntry &entry, TextView path) {
    pathCall(0x4301, entry.attr & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive), path);
}

bool platformEntryHostPath(const DirEntry &, TextView, TextView &) { return false; }
