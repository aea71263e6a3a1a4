/*
 * Sends a buffer through write(), moving past what each call took until nothing is left.
 */
#include "platform/posix/files/writeall.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

int writeAll(int fd, const char *data, size_t length, bool (*stopOnInterrupt)()) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            if (stopOnInterrupt != nullptr && stopOnInterrupt())
                return ECANCELED;
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {fd, POLLOUT, 0};
            // The result is ignored: ready, timed out after 100 ms or interrupted, the next write
            // tells what holds.
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}
