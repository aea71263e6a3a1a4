// The process: its command line, environment, signals and end.
#ifndef VESKO_PLATFORM_POSIX_PROCESS_H
#define VESKO_PLATFORM_POSIX_PROCESS_H

#include <string>

// Keeps the arguments, and installs the signal handlers.
void processStart(int argc, char **argv);

// Help was asked for (--help): the usage screen adds the host's notes.
void processNoteHelp();

// The command tail as DOS builds it: each argument behind one blank.
std::string commandTailOf(int argc, char **argv);

// Ends the run through the core's exit routine when Ctrl-C, SIGTERM, SIGHUP
// or SIGQUIT has arrived since the last look (exit code 128 + the signal).
void takePendingSignal();

// A descriptor that becomes readable when such a signal arrives, so that a
// wait for a key wakes up.
int signalWakeDescriptor();

// The signal that has arrived and not yet ended the run, or 0; nothing is
// taken (async-signal-safe).
int pendingEndSignal();

// Empties that descriptor once its wake-up has been seen.
void drainSignalWake();

#endif
