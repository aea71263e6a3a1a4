// The C++ side of the start-up of VESKO.COM, its main: called by the
// assembly entry (start.cpp) with the stack set and the data zeroed, it
// runs the core.
#include "platform/platform.h"
#include "platform/dos/runtime.h"

typedef void (*Constructor)();
extern "C" Constructor __init_array_start[], __init_array_end[];

// Called by the start-up code with the stack set and the data zeroed.
extern "C" [[noreturn]] void dosStart() {
    dosKeepCommandTail();
    for (Constructor *c = __init_array_start; c != __init_array_end; ++c)
        (*c)();
    runMain();
}
