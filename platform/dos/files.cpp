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

bool platformEntryIsOpenFile(const DirEntry &, TextView path, FileHandle handle) {
    FullName full;
    if (handle != createdHandle || !createdNameKnown || !fullNameOf(path, full))
        return false;
    for (uint16_t i = 0; i < sizeof full.text; ++i) {
        if (full.text[i] != createdName.text[i])
            return false;
        if (full.text[i] == '\0')
            return true;
    }
    return true;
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
