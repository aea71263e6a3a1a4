// The DOS drives and directories: free space and size, the current drive
// and directory.
#include "platform/platform.h"
#include "platform/dos/machine.h"
#include "platform/dos/paths.h"

using namespace dos;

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
    return r.ax == 0xFFFF ? kNoSuchDrive : clusterBytes(r.ax, r.cx, r.bx);
}

FileSize platformDriveSize(uint8_t drive) {
    Regs r = diskSpace(drive);
    return r.ax == 0xFFFF ? kNoSuchDrive : clusterBytes(r.ax, r.cx, r.dx);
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

void platformSpellDirectory(PathText &) {}

// DOS resolves a typed directory itself, without regard to case.
bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder) {
    folder.assign(dir);
    return which == 0;
}

// DOS's searches say nothing of a directory that is not there.
DirLookup platformLookUpDirectory(TextView) { return kDirFound; }

// DOS has no host paths.
bool platformPathAsName(TextView, Text &name) {
    name.clear();
    return false;
}
