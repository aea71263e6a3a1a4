// Mapping of host errors to DOS error numbers, and the words behind them.
#include "platform/posix/errors.h"

#include <errno.h>
#include <string.h>

// Turns an errno value into a DOS error number, with the operation settling the ambiguous cases,
// and builds the host's wording beside it in one shared detail text. hostFailure begins that text
// and addErrorDetail extends it, so the order of calls matters.
IoStatus dosErrorOf(int err, HostOp op) {
    switch (err) {
    case 0:
        return kIoOk;
    case ENOENT:
        // ENOENT does not tell which component was missing, so only a file operation reports the
        // file itself.
        return op == HostOp::kFile ? kErrFileNotFound : kErrPathNotFound;
    case ENOTDIR:
    case ELOOP:
        return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
        return kErrAccessDenied;
    case EMFILE:
    case ENFILE:
        return kErrTooManyOpen;
    case EBADF:
        return kErrInvalidHandle;
    case ENOMEM:
        return kErrNoMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kErrDiskFull;
    case ENAMETOOLONG:
        return kErrNameTooLong;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return kErrNotReady;
    default: // EIO among them
        return dosFaultOf(op);
    }
}

// The error comes by value, so calls here that change errno cannot alter the mapping.
IoStatus hostFailure(int err, HostOp op, const char *subject) {
    startErrorDetail(textOf(subject != nullptr ? subject : ""));
    appendErrorDetail(textOf(strerror(err)));
    return dosErrorOf(err, op);
}

void addErrorDetail(const char *what, int err) {
    // The leading separator presumes a detail already begun.
    appendErrorDetail(textOf("; "));
    appendErrorDetail(textOf(what));
    appendErrorDetail(textOf(": "));
    appendErrorDetail(textOf(strerror(err)));
}

TextView platformErrorDetail() { return heldErrorDetail(); }
