// What the start-up of the real-mode program needs from its backend.
#ifndef VESKO_PLATFORM_DOS_RUNTIME_H
#define VESKO_PLATFORM_DOS_RUNTIME_H

// Copies the command tail out of the PSP before anything can overwrite it.
void dosKeepCommandTail();

#endif
