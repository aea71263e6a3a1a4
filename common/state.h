// The run-wide state: created zero-filled at start, alive until the process
// ends. Each piece has one writer, named beside it.
#ifndef VESKO_COMMON_STATE_H
#define VESKO_COMMON_STATE_H

#include "common/records.h"
#include "common/text.h"

extern SearchSpec specTable[kSlotCount]; // raw: the tokenizer; the rest: prepareSpecs
extern Text optionTable[kSlotCount];     // the tokenizer and loadEnvOptions
extern RunOptions runOptions;            // resolveOptions
extern PageState pageState;              // resolveOptions, then the walkers and pagePause
extern RunTotals runTotals;              // the walkers, the match line writer, deleteMatch
extern ChdirTarget chdirTarget;          // offerChdir and the walkers
extern uint8_t lastKey;                  // pagePause and pollAbortKey
extern PatternText currentPattern;       // the run driver
extern FileDateTime fileDateTime;        // the match filter
extern CompressionKind compressionKind;  // probeCompressed

// Back to the state of a process that has just started (for tests that run
// the program more than once in one process).
void resetRunState();

// Deletion mode: either delete option is on.
bool deletionMode();

// Puts what the user typed (a pattern, a start directory) into the letter
// case of the run: upper case with /U, lower case otherwise.
template <uint16_t N> void applyTypedCase(BoundedString<N> &text) {
    if (runOptions.upperCase)
        toUpperText(text);
    else
        toLowerText(text);
}

// Puts a name the platform returned into the letter case of the run: upper
// case with /U; otherwise lower case under the DOS limits, and as the host
// spells it on a host with long, case-sensitive names. Only what is shown is
// converted; the platform is always given names as it returned them.
template <uint16_t N> void applyRunCase(BoundedString<N> &text) {
    if (runOptions.upperCase)
        toUpperText(text);
    else if (!kLongNames)
        toLowerText(text);
}

// Puts a typed start directory into the case of the run for what is shown:
// as applyTypedCase under the DOS limits and with /U; on a host with long,
// case-sensitive names as typed (it was resolved exactly, and another case
// could name another directory), only its drive letter in lower case.
template <uint16_t N> void applyTypedDirCase(BoundedString<N> &dir) {
    if (!kLongNames || runOptions.upperCase)
        applyTypedCase(dir);
    else if (dir.length >= 2 && dir.text[1] == ':')
        dir.text[0] = lowerAscii(dir.text[0]);
}

// Counters grow without wrapping: a total that would pass its width stays at
// the largest value it can hold.
void addCount(MatchCount &count, MatchCount amount);
void addBytes(FileSize &total, FileSize amount);

#endif
