// The matching rule of a host with long, case-sensitive UTF-8 names, for the
// backends that search such a host. When the pattern and the name both fit
// 8.3 (ASCII, a name part of 1 to 8 characters, at most one dot, an
// extension of at most 3, no leading dot; "." and ".." count as fitting)
// and no field of the pattern holds a character after a `*`, the result is
// DOS's (platform/dosmatch.h). Otherwise the pattern is matched against the
// whole name, as Windows matches long names (without the short names it
// makes up):
// - a `*` right before a `.` of the pattern matches any run of characters
//   that does not pass the name's last dot; any other `*` any run, dots
//   included;
// - a `.` followed only by `*`, `?` and such dots, up to the end of the
//   pattern, matches a dot, or nothing at the end of the name;
// - a `?` matches one character; at a dot of the name or at its end it
//   matches nothing (the rest of that run of `?` too);
// - every other character matches itself without regard to case (Unicode
//   letters too; bytes that are not UTF-8 compare as they are).
#ifndef VESKO_PLATFORM_NAMEMATCH_H
#define VESKO_PLATFORM_NAMEMATCH_H

#include "platform/dosmatch.h"

// A search pattern, examined once for all the names of a directory.
struct NamePattern {
    BoundedString<kLongPatternCapacity> text;
    bool dosRule;     // the pattern fits 8.3 with nothing after a `*` in a field
    DosFields fields; // its DOS fields, for names that fit 8.3 too
    // The whole-name form: one token per character (a folded code point, an
    // invalid byte, or one of the wildcards above).
    uint32_t tokens[kLongPatternCapacity];
    uint16_t tokenCount;
    bool matchesAll; // "*.*": every name, by either rule
};

// False when the pattern is longer than any pattern a search keeps.
bool compileNamePattern(TextView pattern, NamePattern &out);

bool namePatternMatches(const NamePattern &pattern, TextView name);

// The matcher's working state; the call above uses one of its own. A thread
// of a host backend that matches beside the walk brings its own.
struct NameMatchScratch {
    struct States {
        uint16_t list[kLongPatternCapacity + 1];
        uint16_t count;
    };
    States a, b;
    uint16_t seenAt[kLongPatternCapacity + 1];
    uint16_t stamp;
};
bool namePatternMatches(const NamePattern &pattern, TextView name, NameMatchScratch &scratch);

// True when a name (not a pattern) fits 8.3 as described above.
bool nameFitsDos(TextView name);

#endif
