// The search engine: the tree walk and the single-directory scan, the match
// filter, and the compressed-executable probe. Each match found goes to the
// report; the search itself writes nothing.
#ifndef VESKO_SEARCH_SEARCH_H
#define VESKO_SEARCH_SEARCH_H

#include "common/records.h"
#include "report/match.h"

// A directory and the pattern searched in it. DOS cuts the two together to
// its 79 characters; a host with long names has room for a whole pattern
// behind the longest directory, so that only a directory's own path can
// pass the limit, never the length of what is looked for.
typedef BoundedString<kLongNames ? kPathCapacity + kPatternCapacity : kPathCapacity> SearchPathText;

// A file the probe opens: the directory searched and the name. DOS opens at
// most 79 characters (a longer path is cut, and the open then fails as any
// open of a missing file); a host with long names has room for a whole
// name, so a found file is never opened through a cut path.
typedef BoundedString<kLongNames ? kPathCapacity + kNameCapacity : kPathCapacity> ProbePathText;

// The record of a walk, a part of the run's. A walk differs from another in
// two ways: whether it descends, and whether it deletes. The directory
// being walked is kept once for the whole walk rather than per level: as
// the platform names it, and in the case of the run for what is shown. A
// level appends its subdirectory and goes back on return, so the depth of a
// walk costs one entry record and one reference per level.
struct Walk {
    bool descends; // into the subdirectories
    bool deleting;
    TextView pattern;
    const RunOptions *options;
    Report *report; // where the matches go
    uint16_t pathRoom; // the longest hostDir whose host path the host takes (long names only)
    PathText hostDir;
    PathText shownDir;
    // Work buffers, here rather than on the stack, which is small on the
    // 16-bit target. The walk recurses: none may still be needed after the
    // call that goes a level down, so each is filled and used up before it.
    SearchPathText searched;
    NameText shownName;
    ProbePathText probed;
};

// What a walk reads of the run: the options and the report for its
// matches, pointed at once for the run.
void walkAttach(Walk &walk, const RunOptions &options, Report &report);

// Both walks take their start directory ending in a backslash and the
// pattern to find in it; in deletion mode each listed file is deleted. The
// run may end inside them (Esc, a change of directory, an I/O failure, an
// end the host asked for).
void walkTree(Walk &walk, TextView dirPath, TextView pattern);
void scanDir(Walk &walk, TextView dirPath, TextView pattern);

// The filter decision after the probe. True: list the entry; `when` then
// holds its date and time (unpacked for every entry not rejected as a
// directory).
bool filterAccepts(const RunOptions &options, const DirEntry &entry, FileDateTime &when);

// Unpacks a packed DOS date and time.
FileDateTime unpackDateTime(uint32_t packed);

// Opens a file entry and looks for "PKLITE" or "LZ91" in its first 60 bytes;
// polls the abort key around it (an abort goes to `out` as well when it is
// the log file). `dirPath` is the directory searched, as the platform names
// it; `path` the buffer for the file's path.
bool probeCompressed(ReportStream &out, const DirEntry &entry, TextView dirPath, ProbePathText &path,
                     CompressionKind &kind);

// The marker search itself, over the bytes that were read.
CompressionKind findCompressionMarker(const uint8_t *bytes, uint16_t count);

#endif
