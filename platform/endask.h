// The end of the run that a backend has met (a signal, the reader of
// standard output gone), kept for the core to take through
// platformEndAsked: a backend answers and never ends the run itself.
#ifndef VESKO_PLATFORM_ENDASK_H
#define VESKO_PLATFORM_ENDASK_H

#include <stdint.h>

// Asks for the end with this exit code; an end asked first and not yet
// taken stays.
void askEnd(uint8_t code);

// Whether an end is asked and not yet taken.
bool endIsAsked();

// The code asked for, or 0; from then on none is asked.
uint8_t takeEndAsked();

#endif
