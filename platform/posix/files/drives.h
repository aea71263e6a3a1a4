// The POSIX backend's drives: the drive table (drivetable.h), host paths in
// DOS form (hostpaths.h) and DOS directories opened on the host
// (dosdirs.h), under the drive operations of the platform interface
// (drives.cpp).
#ifndef VESKO_PLATFORM_POSIX_FILES_DRIVES_H
#define VESKO_PLATFORM_POSIX_FILES_DRIVES_H

#include "platform/posix/files/dosdirs.h"
#include "platform/posix/files/drivetable.h"
#include "platform/posix/files/hostpaths.h"

#endif
