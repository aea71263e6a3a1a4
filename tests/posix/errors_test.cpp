// Host errors mapped to DOS error numbers, and the words kept with them.
#include <gtest/gtest.h>

#include <errno.h>

#include <string>

#include "platform/posix/errors.h"

namespace {

// Checks that a host errno, together with the kind of operation that failed, becomes the right DOS
// error number, and that the host's own wording is kept beside it. The mapping is a plain
// function, while the wording is shared state that each reported failure replaces until it is
// cleared.
struct ErrorCase {
    int err;
    HostOp op;
    IoStatus dos;
};

// The operation matters: ENOENT is 2 for a file but 3 for a directory, and EIO is 29 on writing
// but 30 on reading. Zero stays zero, meaning success.
TEST(ErrorMapping, ErrnoToDosNumber) {
    const ErrorCase cases[] = {
        {ENOENT, HostOp::kFile, 2},       {ENOENT, HostOp::kDirectory, 3}, {ENOTDIR, HostOp::kFile, 3},
        {ENOTDIR, HostOp::kDirectory, 3}, {EACCES, HostOp::kFile, 5},      {EPERM, HostOp::kFile, 5},
        {EROFS, HostOp::kWrite, 5},       {EMFILE, HostOp::kFile, 4},      {ENFILE, HostOp::kDirectory, 4},
        {EBADF, HostOp::kRead, 6},        {ENOMEM, HostOp::kFile, 8},      {ENOSPC, HostOp::kWrite, 39},
        {EDQUOT, HostOp::kWrite, 39},     {EIO, HostOp::kWrite, 29},       {EIO, HostOp::kRead, 30},
        {ENAMETOOLONG, HostOp::kFile, 206}, {ENAMETOOLONG, HostOp::kDirectory, 206},
        {EISDIR, HostOp::kFile, 5},       {ELOOP, HostOp::kDirectory, 3},  {0, HostOp::kFile, 0},
    };
    for (const ErrorCase &c : cases)
        EXPECT_EQ(dosErrorOf(c.err, c.op), c.dos) << "errno " << c.err << " op " << static_cast<int>(c.op);
}

// An errno without its own entry must never come out as success.
TEST(ErrorMapping, UnlistedErrorsStillFail) {
    EXPECT_EQ(dosErrorOf(EPROTO, HostOp::kWrite), kErrWriteFault);
    EXPECT_EQ(dosErrorOf(EPROTO, HostOp::kRead), kErrReadFault);
    EXPECT_EQ(dosErrorOf(EPROTO, HostOp::kFile), kErrGeneralFailure);
}

std::string detail() {
    TextView v = platformErrorDetail();
    return std::string(v.data, v.length);
}

// A path is put before the words; a null path leaves the words alone.
TEST(ErrorMapping, DetailKeepsTheHostWords) {
    EXPECT_EQ(hostFailure(EACCES, HostOp::kFile, "/tmp/x/a.txt"), kErrAccessDenied);
    EXPECT_EQ(detail(), "/tmp/x/a.txt: Permission denied");
    hostFailure(ENOSPC, HostOp::kWrite, nullptr);
    EXPECT_EQ(detail(), "No space left on device");
    clearErrorDetail();
    EXPECT_EQ(detail(), "");
}

} // namespace
