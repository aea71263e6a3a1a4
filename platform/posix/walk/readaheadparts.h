// What the read-ahead's two files share: its reader threads
// (readahead.cpp) and the bookkeeping of its plan and window
// (readaheadplan.cpp).
#ifndef VESKO_PLATFORM_POSIX_WALK_READAHEADPARTS_H
#define VESKO_PLATFORM_POSIX_WALK_READAHEADPARTS_H

#include <stddef.h>
#include <unistd.h>

#include "platform/posix/walk/readahead.h"

// Descriptors handed over for closing are taken by a worker with its next
// claim once a batch waits (no worker is woken for them); past the limit the
// walk closes them itself.
enum : size_t { kCloseBatch = 16, kCloseLimit = 64 };

inline void closeListing(ReadAheadListing &listing) {
    if (listing.fd >= 0)
        close(listing.fd);
    listing.fd = -1;
}

#endif
