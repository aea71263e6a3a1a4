// DOS directories opened on the host, component by component, without
// regard to case.
#ifndef VESKO_PLATFORM_POSIX_FILES_DOSDIRS_H
#define VESKO_PLATFORM_POSIX_FILES_DOSDIRS_H

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/files/drivetable.h"

// Opens the subdirectory `typed` of `dirfd`: the exact name first, then the
// first entry that equals it without regard to case. `real` gets the host's
// spelling. Returns the descriptor, or -1 with errno set.
int openSubdirectory(int dirfd, const std::string &typed, std::string &real, int flags);

// Opens a drive's directory given by components, with O_PATH. `real` gets
// the components as the host spells them. Returns -1 with errno on failure.
int openDriveDirectory(char drive, const PathParts &parts, PathParts &real);

// Resolves a DOS directory path all the way (see splitDosPath and
// openDriveDirectory): the descriptor (O_PATH), the drive and the host's
// components. A failure is mapped (15 for an unmapped drive, 3 for a missing
// directory) with the host's words kept.
IoStatus resolveDosDirectory(const char *text, size_t length, int &fd, char &drive, PathParts &real);

// The folders that a typed directory names, each as the typed text with the
// host's spelling of every level: one per way down through folders that
// differ only in case, in the order the host lists them (at most 64); the
// text itself when it names none.
std::vector<std::string> typedFoldersOf(TextView dir);

#endif
