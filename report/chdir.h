// The change-directory action: the target recorded from the entries found,
// the question of /CD, and the change itself.
#ifndef VESKO_REPORT_CHDIR_H
#define VESKO_REPORT_CHDIR_H

#include "report/match.h"

// Offers an entry the search found (listed or not) as a target: with /CD
// records its directory and asks whether to change to it; with /C1 records
// the first one. `dirPath` is the directory searched as the platform names it.
void offerEntry(ChdirTarget &target, const RunOptions &options, const DirEntry &entry, TextView dirPath);

// Makes the recorded target the current drive and directory.
void changeToTarget(const ChdirTarget &target);

#endif
