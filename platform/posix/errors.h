// Host failures as the core sees them: errno mapped to a DOS error number,
// and the host's own words kept for platformErrorDetail.
#ifndef VESKO_PLATFORM_POSIX_ERRORS_H
#define VESKO_PLATFORM_POSIX_ERRORS_H

#include "platform/hosterrors.h"
#include "platform/platform.h"

// The DOS error number for an errno value.
IoStatus dosErrorOf(int err, HostOp op);

// Records "subject: <host message>" as the detail of the last failure and
// returns the mapped error number.
IoStatus hostFailure(int err, HostOp op, const char *subject);

// Adds "; what: <host message>" to the detail of the failure being
// reported: a second failure on the way out of the first.
void addErrorDetail(const char *what, int err);

#endif
