// The detail of the last failure, and the DOS number of a failure the host's
// code does not name.
#include "platform/hosterrors.h"

static Text errorDetail;

IoStatus dosFaultOf(HostOp op) {
    if (op == HostOp::kWrite)
        return kErrWriteFault;
    if (op == HostOp::kRead)
        return kErrReadFault;
    return kErrGeneralFailure;
}

void startErrorDetail(TextView subject) {
    errorDetail.clear();
    if (subject.length != 0) {
        errorDetail.append(subject);
        errorDetail.append(": ");
    }
}

void appendErrorDetail(TextView text) { errorDetail.append(text); }

void setErrorDetail(const char *text) { errorDetail.assign(text); }

void clearErrorDetail() { errorDetail.clear(); }

TextView heldErrorDetail() { return errorDetail.view(); }
