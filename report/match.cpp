/*
 * Adds to running totals through one template, which takes its ceiling from the largestOf overload
 * for the counter's type.
 */
#include "report/match.h"

[[maybe_unused]] static int16_t largestOf(int16_t) { return 0x7FFF; }
[[maybe_unused]] static int32_t largestOf(int32_t) { return 0x7FFFFFFFL; }
[[maybe_unused]] static int64_t largestOf(int64_t) { return 0x7FFFFFFFFFFFFFFFLL; }
[[maybe_unused]] static uint32_t largestOf(uint32_t) { return 0xFFFFFFFFUL; }

template <typename T> static void addSaturating(T &total, T amount) {
    const T top = largestOf(T());
    // Subtracting from the top keeps the test itself from overflowing: with int16_t, 32760 plus 10
    // gives 32767, as 32760 is above 32757.
    if (amount > 0 && total > top - amount)
        total = top;
    else
        total = static_cast<T>(total + amount);
}

void addCount(MatchCount &count, MatchCount amount) { addSaturating(count, amount); }
void addBytes(FileSize &total, FileSize amount) { addSaturating(total, amount); }
