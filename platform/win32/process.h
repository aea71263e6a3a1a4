// The process: start-up, the console control handler and the pending end
// it leaves for the run's own thread.
#ifndef VESKO_PLATFORM_WIN32_PROCESS_H
#define VESKO_PLATFORM_WIN32_PROCESS_H

#include <windows.h>

#include <string>

// Installs the console control handler.
void processStart();

// Reads the command line once, first of all; every later request for the
// tail or its words is served from that copy.
void processKeepCommandTail();

// The text of the command line after the program's name, from its blank on.
const std::wstring &processCommandTail();

// The same as the core's text (UTF-8), converted once.
const std::string &processCommandTailText();

// Help was asked for (/? or --help): from now on the core is given an
// empty command tail (the usage screen is what it shows without arguments),
// and the usage screen adds the host's notes.
void processNoteHelp();

// Takes Ctrl-C, Ctrl-Break or the closing of the console, once one came
// in, as the end of the run asked for. True while an end is asked and the
// core has not taken it (platformEndAsked): the caller gives kIoEndAsked and
// does nothing more, or, where it has no status to give (a find), goes on.
// Called at each platform operation.
bool takePendingSignal();

// Signalled when such an event comes in, so that a wait for a key ends.
HANDLE signalWakeEvent();

#endif
