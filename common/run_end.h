// The ways a run ends: the exit routine, the cursor it puts back, an end
// the host asks for, and the I/O failure rule.
#ifndef VESKO_COMMON_RUN_END_H
#define VESKO_COMMON_RUN_END_H

#include "platform/platform.h"

struct ReportStream;

// What the exit routine keeps for the run: a part of the run's record.
struct RunEnd {
    bool started;        // the exit routine has begun, with `code`
    uint8_t code;
    ReportStream *openReport; // the report stream it closes, and that a failure message follows
    uint16_t savedCursorShape;
    // The failure message is built piece by piece in one buffer: it must get
    // out even when nothing else can be trusted, so it bypasses the report's.
    Text failureLine;
};

// The run's part for the exit routine, zeroed by the run: every routine
// below works on it from here on.
void runEndAttach(RunEnd &end);

// The exit routine: closes the report stream quietly if open, restores the
// cursor, ends the process with `code`. It runs once; a failure inside it
// does not enter it again and the process still ends with `code`.
[[noreturn]] void endRun(uint8_t code);

// Ends the run with the host's code when the host has asked for its end (a
// signal, a reader of standard output gone): the core's check after every
// platform call that may meet one.
void endRunIfAsked();

// The cursor is hidden for the run; the exit routine puts back the shape
// saved here.
void hideCursor();

// The report stream that the exit routine closes, and that a failure message
// follows: the one opened last (reportOpen names it here).
void closeAtExit(ReportStream &stream);

// The I/O failure rule: writes "Runtime error NNN at PLACE." to standard
// output (and to the screen as well when standard output goes elsewhere),
// then ends the run with the error number as exit code. The place is the
// operation in words followed by the path it acted on, if any. A failure
// that is the host's asked end (kIoEndAsked, or any met after it) ends the
// run with the host's code instead, without a message.
[[noreturn]] void ioFailure(IoStatus code, const char *operation, TextView path);
[[noreturn]] void ioFailure(IoStatus code, const char *operation);

#endif
