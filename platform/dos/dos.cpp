// The DOS services of the real-mode program, through int 21h: the PSP's
// command tail and environment, the directory search, files, drives, the
// current directory and the end of the process.
#include "platform/platform.h"
#include "platform/dos/machine.h"
#include "platform/dos/runtime.h"

using namespace dos;

// ---- Process -------------------------------------------------------------

enum : uint16_t { kPspEnvironment = 0x2C, kPspTailCount = 0x80, kPspTailText = 0x81 };

// The tail as the PSP held it at start: the PSP's tail shares its bytes with
// the default DTA, which a search through it would overwrite.
static char startTail[kTailCapacity];
static uint8_t startTailLength;

void dosKeepCommandTail() {
    uint16_t psp = ownSegment();
    uint8_t count = peekByte(psp, kPspTailCount);
    if (count > kTailCapacity)
        count = kTailCapacity;
    for (uint8_t i = 0; i < count; ++i)
        startTail[i] = static_cast<char>(peekByte(psp, static_cast<uint16_t>(kPspTailText + i)));
    startTailLength = count;
}

void platformCommandTail(Text &tail) { tail.assign(TextView{startTail, startTailLength, false}); }

// Looks up "NAME=" in the environment block, where DOS keeps the names in
// upper case; the block ends with an empty string.
void platformGetEnv(const char *name, Text &value) {
    value.clear();
    uint16_t env = peekWord(ownSegment(), kPspEnvironment);
    if (env == 0)
        return;
    uint16_t at = 0;
    while (peekByte(env, at) != 0) {
        uint16_t n = 0;
        while (name[n] != '\0' && peekByte(env, static_cast<uint16_t>(at + n)) == static_cast<uint8_t>(name[n]))
            ++n;
        bool found = name[n] == '\0' && peekByte(env, static_cast<uint16_t>(at + n)) == '=';
        if (found)
            at = static_cast<uint16_t>(at + n + 1);
        for (uint8_t c; (c = peekByte(env, at)) != 0; ++at)
            if (found)
                value.append(static_cast<char>(c));
        if (found)
            return;
        ++at;
    }
}

void platformExit(uint8_t code) {
    Regs r = regs(static_cast<uint16_t>(0x4C00 | code));
    int21(r);
    for (;;) {
    }
}

TextView platformErrorDetail() { return TextView{"", 0, false}; }

// ---- Paths -----------------------------------------------------------------

// A path as DOS takes it: NUL-terminated. Room for a directory and a name.
struct AsciiPath {
    char text[kPathCapacity + kNameCapacity + 1];
};

static AsciiPath asciiPath(TextView path) {
    AsciiPath p;
    uint16_t n = path.length < sizeof p.text - 1 ? path.length : static_cast<uint16_t>(sizeof p.text - 1);
    for (uint16_t i = 0; i < n; ++i)
        p.text[i] = path.data[i];
    p.text[n] = '\0';
    return p;
}

// A call that takes DS:DX as a path and reports an error in AX with carry.
static IoStatus pathCall(uint16_t ax, uint16_t cx, TextView path, uint16_t *result = nullptr) {
    AsciiPath p = asciiPath(path);
    Regs r = regs(ax, 0, cx, offsetOf(p.text));
    int21(r);
    if (r.carry)
        return r.ax;
    if (result)
        *result = r.ax;
    return kIoOk;
}

// ---- Directory search ----------------------------------------------------

// The find record DOS fills at the DTA: 21 reserved bytes that carry the
// search, then the entry.
struct __attribute__((packed)) FindRecord {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(FindRecord) == 43, "the DOS find record is 43 bytes");
static_assert(sizeof(FindState) == 21, "the search state is the record's reserved bytes");

// One DTA serves every enumeration in turn: each call brings its own state
// in and takes the result out, so nested searches never meet.
static FindRecord dta;

static void setDta() {
    Regs r = regs(0x1A00, 0, 0, offsetOf(&dta));
    int21(r);
}

static void takeEntry(DirEntry &entry) {
    for (uint16_t i = 0; i < sizeof dta.reserved; ++i)
        entry.state.bytes[i] = dta.reserved[i];
    entry.attr = dta.attr;
    entry.time = static_cast<uint32_t>(dta.date) << 16 | dta.time;
    entry.size = static_cast<FileSize>(dta.size);
    entry.name.clear();
    for (uint16_t i = 0; i < sizeof dta.name && dta.name[i] != '\0'; ++i)
        entry.name.append(dta.name[i]);
}

bool platformFindFirst(TextView searchPath, uint8_t mask, FindDetail, DirEntry &entry) {
    setDta();
    if (pathCall(0x4E00, mask, searchPath) != kIoOk)
        return false;
    takeEntry(entry);
    return true;
}

// The DOS program keeps DOS's own silence about what a search passes over.
void platformNoteTooLong(TextView, TextView) {}

void platformSkipped(SkipCounts &counts) {
    for (uint16_t i = 0; i < kSkipKinds; ++i)
        counts.count[i] = 0;
}

bool platformFindNext(DirEntry &entry) {
    for (uint16_t i = 0; i < sizeof dta.reserved; ++i)
        dta.reserved[i] = entry.state.bytes[i];
    setDta();
    Regs r = regs(0x4F00);
    int21(r);
    if (r.carry)
        return false;
    takeEntry(entry);
    return true;
}

// ---- Files -----------------------------------------------------------------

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
IoStatus platformWrite(FileHandle handle, const char *data, uint16_t count) {
    Regs r = regs(0x4000, static_cast<uint16_t>(handle), count, offsetOf(data));
    int21(r);
    if (r.carry)
        return r.ax;
    return r.ax < count ? kErrDiskFull : kIoOk;
}

FileHandle platformStdout() { return 1; }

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

// ---- Drives and directories ------------------------------------------------

// Free clusters or all clusters, in bytes; a total beyond the width of a
// size stays at the largest one.
static FileSize clusterBytes(uint16_t sectorsPerCluster, uint16_t bytesPerSector, uint16_t clusters) {
    const uint32_t top = 0x7FFFFFFFUL;
    uint32_t perCluster = static_cast<uint32_t>(sectorsPerCluster) * bytesPerSector;
    if (perCluster != 0 && clusters > top / perCluster)
        return static_cast<FileSize>(top);
    return static_cast<FileSize>(perCluster * clusters);
}

// Get disk free space: AX sectors per cluster (FFFFh: no such drive), BX
// free clusters, CX bytes per sector, DX all clusters.
static Regs diskSpace(uint8_t drive) {
    Regs r = regs(0x3600, 0, 0, drive);
    int21(r);
    return r;
}

FileSize platformDriveFreeSpace(uint8_t drive) {
    Regs r = diskSpace(drive);
    return r.ax == 0xFFFF ? -1 : clusterBytes(r.ax, r.cx, r.bx);
}

FileSize platformDriveSize(uint8_t drive) {
    Regs r = diskSpace(drive);
    return r.ax == 0xFFFF ? -1 : clusterBytes(r.ax, r.cx, r.dx);
}

// DOS drives never hold one another.
void platformSearchDrivesApart(bool) {}

void platformSelectDrive(char letter) {
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return;
    Regs r = regs(0x0E00, 0, 0, static_cast<uint16_t>(letter - 'A'));
    int21(r);
}

char platformCurrentDrive() {
    Regs r = regs(0x1900);
    int21(r);
    return static_cast<char>('A' + low(r.ax));
}

IoStatus platformChangeDir(TextView dir) { return pathCall(0x3B00, 0, dir); }
