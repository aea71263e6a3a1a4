// The terminal's modes: raw while the run reads keys (no echo, keys one by
// one, Ctrl-C still a signal), and given back at its end or stop, but only
// while they are still the ones set here. A run that is a filter (its report
// goes to a pipe) takes them for a question alone.
#ifndef VESKO_PLATFORM_POSIX_TERMINAL_TERMMODES_H
#define VESKO_PLATFORM_POSIX_TERMINAL_TERMMODES_H

// Saves the terminal's modes and sets raw ones; false when it has none.
// Called again after modesRelease, it takes the modes the terminal has then.
bool modesStart(int tty);

// True while the run's process group holds the terminal (async-signal-safe).
bool modesInForeground();

// For signal handlers too (async-signal-safe): at a stop or the end, the
// settings that were changed are put back if the modes are still the run's;
// after a continue, raw again if they were the run's at the stop.
void modesGiveBack();
void modesTakeAgain();

// Gives the modes back and forgets them: nothing is put back later.
void modesRelease();

#endif
