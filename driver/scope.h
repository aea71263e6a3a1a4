// The search scopes: one typed directory and its tree, every hard drive, or
// the directories of the PATH.
#ifndef VESKO_DRIVER_SCOPE_H
#define VESKO_DRIVER_SCOPE_H

#include "common/records.h"
#include "report/match.h"
#include "search/search.h"

// What the scopes keep for the run: its walk, and the texts a scope is
// built from (kept off the stack: the walk goes deep below them).
struct ScopeState {
    Walk walk;
    Text pathList; // what is left of PATH to search
    Text scopeDir; // a drive's root, or an item of PATH
    PathText folder; // a folder the typed directory names
};

// Searches one prepared file name in the scope of the run's options, each
// match going to the run's report (the walk is attached to both).
void searchSpecScope(ScopeState &scope, const SearchSpec &spec);

#endif
