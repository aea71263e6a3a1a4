// The search scopes: one typed directory and its tree, every hard drive, or
// the directories of the PATH.
#ifndef VESKO_DRIVER_SCOPE_H
#define VESKO_DRIVER_SCOPE_H

#include "common/records.h"
#include "report/match.h"

// Searches one prepared file name in the scope of the run's options, each
// match going to the sink.
void searchSpecScope(const SearchSpec &spec, const RunOptions &options, MatchSink &sink);

#endif
