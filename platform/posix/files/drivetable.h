// The drive table: drive letters mapped onto host directories
// (VESKO_DRIVES), the current drive and each drive's current directory,
// and DOS paths taken apart against it.
#ifndef VESKO_PLATFORM_POSIX_FILES_DRIVETABLE_H
#define VESKO_PLATFORM_POSIX_FILES_DRIVETABLE_H

#include <sys/types.h>

#include <string>
#include <vector>

typedef std::vector<std::string> PathParts;

// A drive map as VESKO_DRIVES gives it, read once: its entries in order
// (the empty ones left out), each with its letter upper-cased, its
// directory and its text; `given` is false when the variable is not set.
struct DriveMapEntry {
    char letter;
    std::string dir, text;
};
struct DriveMap {
    bool given;
    std::vector<DriveMapEntry> entries;
};

// Reads a VESKO_DRIVES value (nullptr: C: is "/"). False, with `problem`
// saying why, when the value holds an entry that is not LETTER=DIRECTORY.
bool parseDriveMap(const char *value, DriveMap &map, std::string &problem);

// Builds the drive table from a map and the working directory (nullptr:
// unknown). False, with `problem` saying why, when the map maps no drive.
bool drivesSetUp(const DriveMap &map, const char *workingDir, std::string &problem);

// What a run checks of the map before it searches anything: every root an
// absolute path to an existing directory that the run may read and enter,
// no letter given twice. False,
// with `problem` naming the entry and what is wrong with it, otherwise.
// (The table itself takes any root: one that vanishes later is searched
// as a drive without a directory.) A map not given is not checked.
bool drivesChecked(const DriveMap &map, std::string &problem);

// The two above from a value, read first (see parseDriveMap).
bool drivesSetUp(const char *value, const char *workingDir, std::string &problem);
bool drivesChecked(const char *value, std::string &problem);

bool driveMapped(char letter);
const std::string &driveRoot(char letter);
// The components of the drive's current directory below its root, as the
// host spells them.
const PathParts &driveCurrentDir(char letter);
void setDriveCurrentDir(char letter, const PathParts &parts);
void setCurrentDrive(char letter);
char currentDrive();
// Takes the roots' identities for heldApartByOtherDrive (none when `apart`
// is false).
void identifyDriveRoots(bool apart);

// True when, with drives searched apart (platformSearchDrivesApart), the
// directory of identity `device`/`inode` met in a walk of `drive` is the
// root of another drive: that drive's own walk searches it. Of two drives
// mapped onto one directory, the one with the lower letter searches it.
bool heldApartByOtherDrive(char drive, dev_t device, ino_t inode);

// A DOS directory path taken apart without the host: its drive (the current
// one unless it names one) and its components below the drive's root, with
// "." dropped and ".." taken back (never above the root). A relative path
// starts from the drive's current directory. False for an unmapped drive.
bool splitDosPath(const char *text, size_t length, char &drive, PathParts &parts);

// How a DOS path starts: its drive (the current one unless it names one),
// where its components begin, and whether it starts at the root. False for
// an unmapped drive.
bool dosPathStart(const char *text, size_t length, char &drive, size_t &at, bool &absolute);

// The components of a DOS path from `at` on: `keep(at, length)` for each
// name, `back()` for each "..", nothing for "." and empty ones.
template <typename Keep, typename Back>
void forEachDosComponent(const char *text, size_t length, size_t at, Keep keep, Back back) {
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\\' && text[end] != '/')
            ++end;
        size_t n = end - at;
        if (n == 2 && text[at] == '.' && text[at + 1] == '.')
            back();
        else if (n > 0 && !(n == 1 && text[at] == '.'))
            keep(at, n);
        at = end + 1;
    }
}

// The drive whose root holds a host path (the longest root); 0 for none.
char driveHolding(const std::string &path);

// A host path taken apart at its slashes, the empty components left out.
void splitHostPath(const std::string &path, PathParts &parts);

// The host path of components below a drive's root, and of a name in there.
std::string hostPathOf(char drive, const PathParts &parts);
std::string hostPathOf(char drive, const PathParts &parts, const std::string &name);

#endif
