// Mapping of host errors to DOS error numbers, and the words behind them.
#include "platform/posix/errors.h"

#include <errno.h>
#include <string.h>

// Every failure shares this one text: hostFailure and setErrorDetail replace it, addErrorDetail
// extends it, and platformErrorDetail returns a view of it, so it must be read before the next
// operation clears it.
static Text errorDetail;

IoStatus dosErrorOf(int err, HostOp op) {
    switch (err) {
    case 0:
        return kIoOk;
    case ENOENT:
        // Only kFile gives "file not found"; kRead and kWrite fall in with kDirectory here.
        // platformCreate passes kDirectory on ENOENT, so a missing folder is reported as a path.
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
    case EIO:
        if (op == HostOp::kWrite)
            return kErrWriteFault;
        if (op == HostOp::kRead)
            return kErrReadFault;
        return kErrGeneralFailure;
    default:
        // An errno not listed above is told apart by the operation alone: EPIPE from a write
        // becomes a write fault.
        if (op == HostOp::kWrite)
            return kErrWriteFault;
        if (op == HostOp::kRead)
            return kErrReadFault;
        return kErrGeneralFailure;
    }
}

IoStatus hostFailure(int err, HostOp op, const char *subject) {
    errorDetail.clear();
    // Reads and closes know only a handle and pass null, which leaves the host's message without a
    // prefix.
    if (subject != nullptr && subject[0] != '\0') {
        errorDetail.append(subject);
        errorDetail.append(": ");
    }
    errorDetail.append(strerror(err));
    return dosErrorOf(err, op);
}

void setErrorDetail(const char *text) { errorDetail.assign(text); }

// Does not clear first, so the first failure's text must still be there; on an empty detail the
// result would start with "; ".
void addErrorDetail(const char *what, int err) {
    errorDetail.append("; ");
    errorDetail.append(what);
    errorDetail.append(": ");
    errorDetail.append(strerror(err));
}

void clearErrorDetail() { errorDetail.clear(); }

TextView platformErrorDetail() { return errorDetail.view(); }
