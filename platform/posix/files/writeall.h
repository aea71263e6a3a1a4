// Writing a whole buffer to a descriptor, as every writer of the backend
// needs it.
#ifndef VESKO_PLATFORM_POSIX_FILES_WRITEALL_H
#define VESKO_PLATFORM_POSIX_FILES_WRITEALL_H

#include <stddef.h>

// Writes all `length` bytes, again after an interrupted or partial write,
// and waiting for a non-blocking descriptor that is full. 0 when all went
// out, else the errno of the failure (EIO for a write that wrote nothing).
// After each interruption `stopOnInterrupt`, if given, is asked whether to
// stop: then ECANCELED, with the rest not written.
int writeAll(int fd, const char *data, size_t length, bool (*stopOnInterrupt)() = nullptr);

#endif
