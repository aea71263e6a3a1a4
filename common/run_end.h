// The ways a run ends: the exit routine, the cursor it puts back, and the
// I/O failure rule.
#ifndef VESKO_COMMON_RUN_END_H
#define VESKO_COMMON_RUN_END_H

#include "platform/platform.h"

struct ReportStream;

// The exit routine, terminate, is declared by the platform interface (the
// backends call it too) and defined here: it closes the ReportStream quietly
// if open, restores the cursor, ends the process.

// The cursor is hidden for the run; the exit routine puts back the shape
// saved here.
void hideCursor();

// Whether the exit routine has begun, and with which code.
struct RunEnd {
    bool started;
    uint8_t code;
};
extern RunEnd runEnd;

// The report stream that the exit routine closes, and that a failure message
// follows: the one opened last (reportOpen names it here).
void closeAtExit(ReportStream &stream);

// Back to the state of a process that has just started, for tests that run
// the program more than once in one process.
void resetRunEnd();

// The I/O failure rule: writes "Runtime error NNN at PLACE." to standard
// output (and to the screen as well when standard output goes elsewhere),
// then ends the run with the error number as exit code. The place is the
// operation in words followed by the path it acted on, if any.
[[noreturn]] void ioFailure(IoStatus code, const char *operation, TextView path);
[[noreturn]] void ioFailure(IoStatus code, const char *operation);

#endif
