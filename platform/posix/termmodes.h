// The terminal's modes: raw for the run (no echo, keys one by one, Ctrl-C
// still a signal), and given back at its end or stop, but only while they
// are still the ones set here. Another program of the pipeline that takes
// the terminal (a pager reading its keys) sets modes of its own: those are
// left alone, and the run neither reads keys nor draws progress meanwhile.
#ifndef VESKO_PLATFORM_POSIX_TERMMODES_H
#define VESKO_PLATFORM_POSIX_TERMMODES_H

// Saves the terminal's modes and sets raw ones; false when it has none.
bool modesStart(int tty);

// True while another program holds the terminal: its modes are neither the
// run's raw ones nor the ones the run found. Kept from the last look.
bool modesTaken();

// True while the run's process group holds the terminal (async-signal-safe).
bool modesInForeground();

// Looks at the terminal's modes again. Modes given back to what the run
// found (the other program ended) are made raw again.
void modesLook();

// For signal handlers too (async-signal-safe): at a stop or the end, the
// settings that were changed are put back if the modes are still the run's;
// after a continue, raw again if they were the run's at the stop.
void modesGiveBack();
void modesTakeAgain();

// At the end of the run, while another program of the process group still
// holds the terminal: waits (its standard output and error closed, so a
// pager sees the end of its input) until that program gives the modes back
// or ends, then gives back what is still the run's. A signal ending the run
// ends the wait.
void modesEnd();

#endif
