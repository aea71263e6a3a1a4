// Where an enumeration over a host's cached directory listings stands, and
// the steps every such backend takes the same way: the record laid out in
// the entry's opaque state (which the core only copies), the advance from
// one listed name to the next the search returns, and the entry it returned
// last. The backend keeps its listings on a stack, each with a generation
// that a record holds it to, and brings a small reader that knows only its
// host: how entry i of a listing is named, and its host detail.
// For the backends: the core never includes it.
#ifndef VESKO_PLATFORM_FINDCURSOR_H
#define VESKO_PLATFORM_FINDCURSOR_H

#include <stdint.h>

#include "platform/direntry.h"
#include "platform/namematch.h"
#include "platform/platform.h"

// The positions of "." and ".." where the backend presents them itself
// (below a root, ahead of the names its host listed); any other position is
// the index of a listed name.
enum : uint32_t { kDotEntry = UINT32_MAX - 1, kDotDotEntry = UINT32_MAX };

// FindRecordOf::flags: a full detail (kFindFull, kFindForDeletion), "."
// and ".." presented ahead of the listing, a deletion's search.
enum : uint8_t { kFlagFull = 1, kFlagDots = 2, kFlagDeletion = 4 };

// `Identity`: what the host tells of the entry returned, for the file calls
// that act on it afterwards.
template <class Identity> struct FindRecordOf {
    uint32_t listing;    // which cached directory listing
    uint32_t generation; // that listing's generation, to detect reuse
    uint32_t index;      // next position to examine
    uint8_t mask;        // attribute mask of the search
    uint8_t flags;
    const NamePattern *pattern; // compiled at the find first, held until the searches are reset
    Identity identity;
};

template <class Identity> FindRecordOf<Identity> &findRecordOf(DirEntry &entry) {
    static_assert(sizeof(FindRecordOf<Identity>) <= sizeof(FindState), "the find record fits the entry's state");
    static_assert(alignof(FindRecordOf<Identity>) <= alignof(FindState), "the entry's state is aligned for the record");
    return *reinterpret_cast<FindRecordOf<Identity> *>(entry.state.bytes);
}
template <class Identity> const FindRecordOf<Identity> &findRecordOf(const DirEntry &entry) {
    return *reinterpret_cast<const FindRecordOf<Identity> *>(entry.state.bytes);
}

// The flags of a search with `detail`.
inline uint8_t findFlags(FindDetail detail, bool dots) {
    bool full = detail == kFindFull || detail == kFindForDeletion;
    return static_cast<uint8_t>((full ? kFlagFull : 0) | (dots ? kFlagDots : 0) |
                                (detail == kFindForDeletion ? kFlagDeletion : 0));
}

// A find first's record, laid into `entry`: the search of listing
// `listing` on the stack, whose generation is `generation`, from its start.
template <class Identity>
FindRecordOf<Identity> &startFind(DirEntry &entry, uint32_t listing, uint32_t generation, uint8_t mask,
                                  uint8_t flags, const NamePattern *pattern) {
    FindRecordOf<Identity> &r = findRecordOf<Identity>(entry);
    r = FindRecordOf<Identity>();
    r.listing = listing;
    r.generation = generation;
    r.mask = mask;
    r.flags = flags;
    r.pattern = pattern;
    return r;
}

// The listing a record reads, if the stack still holds it: not dropped,
// nor its place taken by another since.
template <class Stack, class Identity> auto *findListing(Stack &stack, const FindRecordOf<Identity> &r) {
    return r.listing < stack.size() && stack[r.listing].generation == r.generation ? &stack[r.listing] : nullptr;
}

// The listing of the entry the enumeration returned last, if the stack still
// holds it, and that entry's index in it; null when it has returned none,
// or a "." or ".." it presented itself.
template <class Stack, class Identity>
auto *returnedEntry(Stack &stack, const FindRecordOf<Identity> &r, uint32_t &index) {
    uint32_t first = (r.flags & kFlagDots) ? 2 : 0;
    auto *listing = findListing(stack, r);
    if (listing == nullptr || r.index <= first)
        return decltype(listing)(nullptr);
    index = r.index - 1 - first;
    return listing;
}

// What the host tells of an entry: its attributes (the host's own, before a
// search of names and kinds cuts them), date and size, and its identity.
template <class Identity> struct FoundDetail {
    uint8_t attr;
    uint32_t time;
    FileSize size;
    Identity identity;
};

// The entry at `i` (a listed name's index, or kDotEntry, kDotDotEntry)
// into `entry`, if the search returns it. Forced inline here and below:
// the walk's busiest loop, once for each name of every directory.
template <class Identity, class Reader>
[[gnu::always_inline]] inline bool foundAt(FindRecordOf<Identity> &r, Reader &reader, DirEntry &entry, uint32_t i,
                                           TextView name) {
    if (!namePatternMatches(*r.pattern, name))
        return false;
    FoundDetail<Identity> d = FoundDetail<Identity>();
    if (!reader.examine(i, r.flags, d))
        return false;
    bool full = (r.flags & kFlagFull) != 0;
    if (!full)
        d.attr &= kAttrDirectory | kAttrHidden;
    if (d.attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~r.mask)
        return false;
    reader.returned(i, r.flags, d);
    entry.attr = d.attr;
    entry.time = full ? d.time : 0;
    entry.size = full ? d.size : 0;
    entry.name.assign(name);
    r.identity = d.identity;
    return true;
}

// Steps `r` on to the next entry its search returns and fills `entry` with
// it; false at the end of the listing. Each name is matched against the
// held pattern before the host is asked anything of it. `reader`, over the
// record's listing:
//   uint32_t count()              how many names the host listed;
//   TextView name(uint32_t i)     the listed name at index i;
//   bool examine(uint32_t i, uint8_t flags, FoundDetail<Identity> &d)
//                                 every field of `d` for the entry at i (or
//                                 kDotEntry, kDotDotEntry); false to pass
//                                 over it (gone, or not to be examined);
//   void returned(uint32_t i, uint8_t flags, FoundDetail<Identity> &d)
//                                 the entry at i passed the search's mask
//                                 and is returned: what the host does then.
template <class Identity, class Reader>
[[gnu::always_inline]] inline bool advanceFind(FindRecordOf<Identity> &r, Reader &reader, DirEntry &entry) {
    uint32_t first = (r.flags & kFlagDots) ? 2 : 0;
    while (r.index < first) {
        uint32_t at = r.index++;
        if (foundAt(r, reader, entry, at == 0 ? kDotEntry : kDotDotEntry, textOf(at == 0 ? "." : "..")))
            return true;
    }
    uint32_t count = reader.count() + first;
    while (r.index < count) {
        uint32_t i = r.index++ - first;
        if (foundAt(r, reader, entry, i, reader.name(i)))
            return true;
    }
    return false;
}

#endif
