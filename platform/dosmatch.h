// The DOS find-first wildcard rules, for the backends that search without
// DOS: a pattern and a name are each seen as an 8-character name field and a
// 3-character extension field; `*` fills the rest of its field with `?`; `?`
// matches any character or the blank padding; letters compare without
// regard to case.
#ifndef VESKO_PLATFORM_DOSMATCH_H
#define VESKO_PLATFORM_DOSMATCH_H

#include "platform/text.h"

// The two fields of a pattern, upper-cased and blank-padded (11 characters).
struct DosFields {
    char text[11];
};

DosFields patternFields(TextView pattern);

// The DOS result for an 8.3 name: the name split at its first dot (a
// leading dot belongs to the name part; "." and ".." have no extension),
// each part cut to its field for the comparison. Names that do not fit 8.3
// are matched by the long-name rule (platform/namematch.h).
bool dosNameMatches(const DosFields &pattern, TextView name);

#endif
