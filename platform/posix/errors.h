// Host failures as the core sees them: errno mapped to a DOS error number,
// and the host's own words kept for platformErrorDetail.
#ifndef VESKO_PLATFORM_POSIX_ERRORS_H
#define VESKO_PLATFORM_POSIX_ERRORS_H

#include "platform/platform.h"

// What the failing call was doing; a few errno values mean different DOS
// errors depending on it.
enum class HostOp : uint8_t {
    kFile,      // acting on a named file: a missing name is "file not found"
    kDirectory, // walking a directory path: a missing part is "path not found"
    kRead,
    kWrite,
};

// The DOS error number for an errno value.
IoStatus dosErrorOf(int err, HostOp op);

// Records "subject: <host message>" as the detail of the last failure and
// returns the mapped error number.
IoStatus hostFailure(int err, HostOp op, const char *subject);

// Records a detail without an errno (such as a drive that is not mapped).
void setErrorDetail(const char *text);

// Adds "; what: <host message>" to the detail of the failure being
// reported: a second failure on the way out of the first.
void addErrorDetail(const char *what, int err);

// Forgets the detail: an operation that starts has no failure yet.
void clearErrorDetail();

#endif
