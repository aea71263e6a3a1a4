// The screen writer's own, shared by its files (screen.cpp, progress.cpp,
// keyread.cpp) and used by no other: the run's part they work on, and the
// steps each takes from another.
#ifndef VESKO_COMMON_SCREEN_PARTS_H
#define VESKO_COMMON_SCREEN_PARTS_H

#include "common/screen.h"
#include "platform/platform.h"

// The run's part, attached at its start.
extern ScreenState *attachedScreen;

// The I/O failure rule for a Console operation.
void checkConsole(IoStatus status);

// Text of `columns` written over the progress line: once it reaches past
// the progress text, nothing of that is left to clear.
inline void coverProgress(uint16_t columns) {
    ProgressLine &progress = attachedScreen->progress;
    if (!progress.shown)
        return;
    progress.covered = static_cast<uint16_t>(progress.covered + columns);
    if (progress.covered >= progress.columns)
        progress.shown = false;
}

#endif
