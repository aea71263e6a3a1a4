#include "search/search.h"

#include "common/run_end.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/paging.h"

enum : uint16_t { kHeaderBytes = 60 };

static bool windowIs(const uint8_t *bytes, uint16_t count, uint16_t at, const char *marker, uint16_t length) {
    if (at + length > count)
        return false;
    for (uint16_t i = 0; i < length; ++i)
        if (upperAscii(static_cast<char>(bytes[at + i])) != marker[i])
            return false;
    return true;
}

CompressionKind findCompressionMarker(const uint8_t *bytes, uint16_t count) {
    CompressionKind kind = kCompressionNone;
    // No early exit: the marker that starts last decides.
    for (uint16_t at = 0; at < kHeaderBytes; ++at) {
        if (windowIs(bytes, count, at, "PKLITE", 6))
            kind = kCompressionPkLite;
        else if (windowIs(bytes, count, at, "LZ91", 4))
            kind = kCompressionLzExe;
    }
    return kind;
}

bool probeCompressed(ReportStream &out, const DirEntry &entry, TextView dirPath, ProbePathText &path,
                     CompressionKind &kind) {
    kind = kCompressionNone;
    bool skipped = (entry.attr & (kAttrDirectory | kAttrVolume)) || entry.name.at(0) == '.';
    if (!skipped) {
        // Polled before the open and after the close, and once for an entry
        // never opened: a fixed order (each poll takes one typed-ahead
        // code), which the walker's own poll after a positive probe follows.
        pollAbortKey(out);
        path.assign(dirPath);
        path.append(entry.name);
        FileHandle handle;
        IoStatus status = platformOpenEntry(entry, path.view(), handle);
        if (status != kIoOk)
            ioFailure(status, "opening", path.view());
        uint8_t header[kHeaderBytes];
        uint16_t got = 0;
        status = platformRead(handle, header, kHeaderBytes, got);
        if (status != kIoOk)
            ioFailure(status, "reading", path.view());
        kind = findCompressionMarker(header, got);
        status = platformClose(handle);
        if (status != kIoOk)
            ioFailure(status, "closing", path.view());
    }
    pollAbortKey(out);
    return kind != kCompressionNone;
}
