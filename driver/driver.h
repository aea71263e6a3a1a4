// The run driver: the run's sequence, the preparation of the file names
// and their header lines, the search scopes, the summary, and
// the console set-up with the banner.
#ifndef VESKO_DRIVER_DRIVER_H
#define VESKO_DRIVER_DRIVER_H

#include "common/records.h"

// Splits and normalises every slot of the SpecTable.
void prepareSpecs();

// One "Searching for " line per used slot, the filter lines, an empty line.
void writeSearchHeaders();

// Searches one prepared slot in its scope with the walker of the mode.
void searchSpecScope(TextView dir);

// The last line of a normal run: counts and bytes, digits grouped.
void writeSummary();

// After the summary: one Console line saying what the searches passed over
// (unreadable directories, paths too long, names that cannot be shown), if
// anything was.
void showSkipped();

// Puts a comma in front of every complete group of three digits.
void groupThousands(Text &text);

void showBanner();

#endif
