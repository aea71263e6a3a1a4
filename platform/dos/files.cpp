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

// One DOS call on a handle (BX), CX:DX from `value`; DX:AX comes back.
static IoStatus onHandle(uint16_t ax, FileHandle handle, uint32_t value, uint32_t *result = nullptr) {
    Regs r = regs(ax, static_cast<uint16_t>(handle), static_cast<uint16_t>(value >> 16),
                  static_cast<uint16_t>(value));
    int21(r);
    if (result)
        *result = static_cast<uint32_t>(r.dx) << 16 | r.ax;
    return r.carry ? r.ax : static_cast<IoStatus>(kIoOk);
}

enum : uint16_t { kWrite = 0x4000, kSeekSet = 0x4200, kSeekHere = 0x4201, kSeekEnd = 0x4202, kCommit = 0x6800 };

// A file's size through a handle of its own.
static IoStatus sizeOfPath(TextView path, uint32_t &size) {
    uint16_t handle = 0;
    IoStatus status = pathCall(0x3D00, 0, path, &handle);
    if (status == kIoOk)
        status = onHandle(kSeekEnd, static_cast<FileHandle>(handle), 0, &size);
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
// byte added at its end, committed (the directory entry then holds the
// size), shows in the match's size read through a handle of its own only
// when the two are one file. The byte is taken back (a write of nothing
// cuts the file there); the handle is left at the file's end, where the
// output of a redirection stands. Only a match on the handle's drive and
// of its size is tried so.
static IoStatus isRedirectedFile(TextView path, FileHandle handle, const FullName &full, bool &same) {
    uint32_t info = 0, end = 0, size = 0;
    if (onHandle(0x4400, handle, 0, &info) != kIoOk || (info & 0x800000) ||
        static_cast<uint8_t>(full.text[0]) != 'A' + (info >> 16 & 0x1F))
        return kIoOk; // closed, a device, or another drive
    IoStatus status = onHandle(kCommit, handle, 0);
    if (status == kIoOk)
        status = onHandle(kSeekEnd, handle, 0, &end);
    if (status == kIoOk)
        status = sizeOfPath(path, size);
    if (status != kIoOk || size != end)
        return status;
    status = onHandle(kWrite, handle, 1ul << 16 | offsetOf("?"));
    if (status == kIoOk)
        status = onHandle(kCommit, handle, 0);
    if (status == kIoOk) // an emulator that buffers the file writes it out as it moves
        status = onHandle(kSeekHere, handle, 0);
    if (status == kIoOk)
        status = sizeOfPath(path, size);
    same = size == end + 1;
    IoStatus undone = onHandle(kSeekSet, handle, end);
    if (undone == kIoOk)
        undone = onHandle(kWrite, handle, offsetOf(""));
    if (undone == kIoOk)
        undone = onHandle(kCommit, handle, 0);
    return status != kIoOk ? status : undone;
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
