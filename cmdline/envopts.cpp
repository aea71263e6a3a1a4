#include "cmdline/cmdline.h"

#include "common/text.h"
#include "platform/platform.h"

static bool slotFree(const Text &slot) { return slot.empty() || (slot.length == 1 && slot.at(0) == ' '); }

void loadEnvOptions(Text (&options)[kSlotCount]) {
    // On the stack: read at the start of the run, far from the walk's depth.
    Text value;
    platformGetEnv("VESKO", value);
    toUpperAscii(value);
    if (value.empty())
        return;
    uint16_t slot = 0;
    while (slot < kSlotCount && !slotFree(options[slot]))
        ++slot;
    // Unlike the command line, every blank ends a token here, so a doubled
    // blank leaves an empty slot behind.
    for (; slot < kSlotCount && !value.empty(); ++slot) {
        uint16_t n = 0;
        while (n < value.length && value.at(n) != ' ')
            ++n;
        options[slot].assign(textFirst(value.view(), n));
        value.dropFirst(n < value.length ? static_cast<uint16_t>(n + 1) : n);
    }
}
