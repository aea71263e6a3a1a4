// The search engine: the tree walk and the single-directory scan, the match
// filter, and the compressed-executable probe. Each match found goes to the
// report's sink; the search itself writes nothing.
#ifndef VESKO_SEARCH_SEARCH_H
#define VESKO_SEARCH_SEARCH_H

#include "common/records.h"
#include "report/match.h"

// What a walk reads of the run: the options and the sink for its matches.
// Both walks take their start directory ending in a backslash and the
// pattern to find in it; in deletion mode each listed file is deleted. The
// run may end inside them (Esc, a change of directory, an I/O failure).
void walkTree(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink);
void scanDir(TextView dirPath, TextView pattern, const RunOptions &options, MatchSink &sink);

// The filter decision after the probe. True: list the entry; `when` then
// holds its date and time (unpacked for every entry not rejected as a
// directory).
bool filterAccepts(const RunOptions &options, const DirEntry &entry, FileDateTime &when);

// Unpacks a packed DOS date and time.
FileDateTime unpackDateTime(uint32_t packed);

// Opens a file entry and looks for "PKLITE" or "LZ91" in its first 60 bytes;
// polls the abort key around it. `dirPath` is the directory searched, as the
// platform names it.
bool probeCompressed(MatchSink &sink, const DirEntry &entry, TextView dirPath, CompressionKind &kind);

// The marker search itself, over the bytes that were read.
CompressionKind findCompressionMarker(const uint8_t *bytes, uint16_t count);

#endif
