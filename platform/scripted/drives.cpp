// The scripted drives and directories: sizes, the current drive and its
// current directory.
#include <string>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

// Answers the drive and directory calls from the in-memory machine. Sizes are found by drive
// number, selection works by letter, and directories go through one resolver that yields a node or
// a negative number. A successful change of directory is stored in its drive, so the drives keep
// separate current directories, and the lookup reports without changing anything.
void platformSearchDrivesApart(bool apart) { record(apart ? "drivesapart on" : "drivesapart off"); }

static const Drive *driveNumbered(uint8_t drive) {
    // Drive numbers start at 1 for A, so 3 gives 'C'.
    auto it = machine.drives.find(static_cast<char>('A' + drive - 1));
    return it == machine.drives.end() ? nullptr : &it->second;
}

FileSize platformDriveFreeSpace(uint8_t drive) {
    record("free " + std::to_string(drive));
    const Drive *d = driveNumbered(drive);
    return d ? d->free : kNoSuchDrive;
}

FileSize platformDriveSize(uint8_t drive) {
    record("size " + std::to_string(drive));
    const Drive *d = driveNumbered(drive);
    return d ? d->size : kNoSuchDrive;
}

void platformSelectDrive(char letter) {
    record(std::string("select ") + letter);
    char l = upperAscii(letter);
    if (machine.drives.count(l))
        machine.currentDrive = l;
}

char platformCurrentDrive() { return machine.currentDrive; }

IoStatus platformChangeDir(TextView dir) {
    std::string d = str(dir);
    record("chdir " + d);
    IoStatus code;
    if (failing("chdir", code))
        return code;
    std::string rest = d;
    char letter = splitDrive(rest);
    int node = resolveDir(d);
    if (node < 0)
        return kErrPathNotFound;
    // Reached only once the directory resolved, so a failed change leaves the old one. The current
    // drive stays as it was, even when the path names another.
    machine.drives[letter].current = absolutePath(node);
    return kIoOk;
}

void platformSpellDirectory(PathText &) {}

// The scripted machine resolves a typed directory as DOS does.
bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder) {
    folder.assign(dir);
    return which == 0;
}

DirLookup platformLookUpDirectory(TextView dir) {
    std::string d = str(dir);
    record("lookup " + d);
    std::string rest = d;
    // Asked first, because a negative result from resolveDir could not tell a missing drive from a
    // missing directory.
    if (!machine.drives.count(splitDrive(rest)))
        return kDirNoDrive;
    return resolveDir(d) < 0 ? kDirMissing : kDirFound;
}

// The scripted machine maps no host directory: no drive holds a host path.
bool platformPathAsName(TextView typed, Text &name) {
    name.assign(textFirst(typed, nameStart(typed, true)));
    return false;
}
