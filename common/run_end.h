// The ways a run ends: the exit routine and the I/O failure rule.
#ifndef VESKO_COMMON_RUN_END_H
#define VESKO_COMMON_RUN_END_H

#include "common/bstring.h"
#include "platform/platform.h"

// The exit routine (defined by the run driver, declared for the backends in
// the platform interface too): closes the ReportStream if open, restores the
// cursor, ends the process. It runs once; a failure inside it does not enter
// it again and the process still ends with `code`.
[[noreturn]] void terminate(uint8_t code);

// Whether the exit routine has begun, and with which code.
struct RunEnd {
    bool started;
    uint8_t code;
};
extern RunEnd runEnd;

// The I/O failure rule: writes "Runtime error NNN at PLACE." to standard
// output (and to the screen as well when standard output goes elsewhere),
// then ends the run with the error number as exit code. The place is the
// operation in words followed by the path it acted on, if any.
[[noreturn]] void ioFailure(IoStatus code, const char *operation, TextView path);
[[noreturn]] void ioFailure(IoStatus code, const char *operation);

#endif
