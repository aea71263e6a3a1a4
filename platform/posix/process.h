// The process: its command line, environment, signals and end.
#ifndef VESKO_PLATFORM_POSIX_PROCESS_H
#define VESKO_PLATFORM_POSIX_PROCESS_H

#include <string>

// Keeps the arguments, and installs the signal handlers.
void processStart(int argc, char **argv);

// Help was asked for (--help): the usage screen adds the host's notes.
void processNoteHelp();

// The command tail as DOS builds it, once, by processStart: each argument
// behind one blank.
const std::string &processCommandTail();

// Takes Ctrl-C, SIGTERM, SIGHUP or SIGQUIT, when one has arrived since the
// last look, as the end of the run asked for (exit code 128 + the signal).
// True while an end is asked and the core has not taken it
// (platformEndAsked): the caller gives kIoEndAsked and does nothing more,
// or, where it has no status to give (a find), goes on.
bool takePendingSignal();

// A descriptor that becomes readable when such a signal arrives, so that a
// wait for a key wakes up.
int signalWakeDescriptor();

// The signal that has arrived and not yet ended the run, or 0; nothing is
// taken (async-signal-safe).
int pendingEndSignal();

// Empties that descriptor once its wake-up has been seen.
void drainSignalWake();

#endif
