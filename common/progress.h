// The progress line: the directory being searched, written where the next
// output of any kind takes its place (see common/screen.h), and cut to
// the screen's height.
#ifndef VESKO_COMMON_PROGRESS_H
#define VESKO_COMMON_PROGRESS_H

#include "platform/text.h"

// The progress line: the text, the rest of its row cleared, the cursor back
// at its start. The next output of any kind takes its place: console text
// writes over it, and what is left of it (on all the rows it took) is
// cleared before a line end, a cursor move, a wait for a key or report text.
void conProgress(TextView text);

#endif
