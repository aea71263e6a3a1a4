/*
 * Defines the run-wide variables, the reset that returns them to their starting values, and two
 * adders that share one saturating template. The reset also covers the report stream and the exit
 * record, so a second run does not begin with the first one's ending.
 */
#include "common/state.h"

#include "common/report_stream.h"
#include "common/run_end.h"

SearchSpec specTable[kSlotCount];
Text optionTable[kSlotCount];
RunOptions runOptions;
PageState pageState;
RunTotals runTotals;
ChdirTarget chdirTarget;
uint8_t lastKey;
PatternText currentPattern;
FileDateTime fileDateTime;
CompressionKind compressionKind;

void resetRunState() {
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        specTable[i] = SearchSpec();
        optionTable[i].clear();
    }
    runOptions = RunOptions();
    pageState = PageState();
    runTotals = RunTotals();
    chdirTarget = ChdirTarget();
    lastKey = 0;
    currentPattern.clear();
    fileDateTime = FileDateTime();
    compressionKind = kCompressionNone;
    reportStream = ReportStream();
    runEnd = RunEnd();
}

bool deletionMode() { return runOptions.deleteAsk || runOptions.deleteNoAsk; }

// The argument only selects the overload, giving addSaturating the limit for the width of T.
[[maybe_unused]] static int16_t largestOf(int16_t) { return 0x7FFF; }
[[maybe_unused]] static int32_t largestOf(int32_t) { return 0x7FFFFFFFL; }
[[maybe_unused]] static int64_t largestOf(int64_t) { return 0x7FFFFFFFFFFFFFFFLL; }

template <typename T> static void addSaturating(T &total, T amount) {
    const T top = largestOf(T());
    // Tested before adding, since the sum could overflow: in 16 bits, 32760 plus 10 compares 32760
    // > 32757 and stays at 32767.
    if (amount > 0 && total > top - amount)
        total = top;
    else
        total = static_cast<T>(total + amount);
}

void addCount(MatchCount &count, MatchCount amount) { addSaturating(count, amount); }
void addBytes(FileSize &total, FileSize amount) { addSaturating(total, amount); }
