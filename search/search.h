// The search engine: the tree walkers and single-directory scanners, the
// match filter, and the compressed-executable probe.
#ifndef VESKO_SEARCH_SEARCH_H
#define VESKO_SEARCH_SEARCH_H

#include "common/records.h"

// Every walker takes its start directory ending in a backslash, reads the
// pattern from currentPattern, reports each match and updates the totals.
// The run may end inside them (Esc, a change of directory, an I/O failure).
void walkTreeList(TextView dirPath);
void walkTreeDelete(TextView dirPath, FileSize &deletedBytes, MatchCount &deletedCount);
void scanDirList(TextView dirPath);
void scanDirDelete(TextView dirPath, FileSize &deletedBytes, MatchCount &deletedCount);

// The filter decision after the probe: unpacks the entry's date and time
// into fileDateTime for every entry not rejected as a directory. True: list.
bool filterAccepts(const DirEntry &entry);

// Unpacks a packed DOS date and time.
FileDateTime unpackDateTime(uint32_t packed);

// Opens a file entry and looks for "PKLITE" or "LZ91" in its first 60 bytes.
// `dirPath` is the directory searched, as the platform names it.
bool probeCompressed(const DirEntry &entry, TextView dirPath, CompressionKind &kind);

// The marker search itself, over the bytes that were read.
CompressionKind findCompressionMarker(const uint8_t *bytes, uint16_t count);

#endif
