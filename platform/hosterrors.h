// What the Linux and the Windows backends tell alike of a failure of the
// host: what the failing call was doing, the DOS number of a failure that
// no host code names, and the host's words kept for the core.
#ifndef VESKO_PLATFORM_HOSTERRORS_H
#define VESKO_PLATFORM_HOSTERRORS_H

#include "platform/platform.h"

// What the failing call was doing; a few host codes mean different DOS
// errors depending on it.
enum class HostOp : uint8_t {
    kFile,      // acting on a named file: a missing name is "file not found"
    kDirectory, // walking a directory path: a missing part is "path not found"
    kRead,
    kWrite,
};

// A failure that no DOS number names: DOS's fault of a read or a write,
// and a general failure for any other call.
IoStatus dosFaultOf(HostOp op);

// Starts the detail of a failure: "subject: ", or nothing without one.
// The host's own words follow (appendErrorDetail).
void startErrorDetail(TextView subject);
void appendErrorDetail(TextView text);

// Records a detail without a host code (such as a drive that is not mapped).
void setErrorDetail(const char *text);

// Forgets the detail: an operation that starts has no failure yet.
void clearErrorDetail();

// The detail kept, for platformErrorDetail.
TextView heldErrorDetail();

#endif
