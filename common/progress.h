// The progress line: the directory being searched, shown until the next
// output of any kind takes its place.
#ifndef VESKO_COMMON_PROGRESS_H
#define VESKO_COMMON_PROGRESS_H

#include "platform/text.h"

// The progress line: the text, the rest of its row cleared, the cursor back
// at its start. The next output of any kind takes its place: console text
// writes over it, and what is left of it (on all the rows it took) is
// cleared before a line end, a cursor move, a wait for a key or report text.
void conProgress(TextView text);

// Whether a progress line still stands, and clearing it; for output that
// does not pass through the Console's writes (the report on the screen).
bool conProgressStanding();
void conClearProgress();
// The same for the end of the run, where a failure is no longer reported.
void conDropProgress();

#endif
