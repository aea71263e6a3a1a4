// The DOS find-first wildcard rules, for the backends that search without
// DOS: a pattern and a name are each seen as an 8-character name field and a
// 3-character extension field; `*` fills the rest of its field with `?`; `?`
// matches any character or the blank padding; letters compare without
// regard to case.
#ifndef VESKO_PLATFORM_DOSMATCH_H
#define VESKO_PLATFORM_DOSMATCH_H

#include "common/bstring.h"

// The two fields of a pattern, upper-cased and blank-padded (11 characters).
struct DosFields {
    char text[11];
};

DosFields patternFields(TextView pattern);

// A host name of any length matches when its 8.3 view split at its first dot
// matches, or its 8.3 view split at its last dot; a leading dot belongs to the
// name part, and each part is cut to 8 and 3 characters for the comparison.
// For names that fit 8.3 both views are the name itself: the DOS result.
bool hostNameMatches(const DosFields &pattern, TextView name);

#endif
