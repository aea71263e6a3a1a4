// The screen writer's own, shared by its files (screen.cpp, progress.cpp,
// keyread.cpp) and used by no other: the run's part they work on, and the
// check of every Console operation.
#ifndef VESKO_COMMON_SCREEN_PARTS_H
#define VESKO_COMMON_SCREEN_PARTS_H

#include "platform/platform.h"

struct ScreenState;

// The run's part, attached at its start.
extern ScreenState *attachedScreen;

// The I/O failure rule for a Console operation.
void checkConsole(IoStatus status);

#endif
