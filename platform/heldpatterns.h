// The compiled patterns of a run's searches, for the backends of hosts with
// long names. A find first compiles its pattern here (once for each text the
// run searches with) and its record keeps the pointer; every find next of
// that enumeration matches with it, without looking anything up again. The
// patterns stay until the backend resets its searches, so no enumeration
// outlives its pattern. Hosted code: the core never includes it.
#ifndef VESKO_PLATFORM_HELDPATTERNS_H
#define VESKO_PLATFORM_HELDPATTERNS_H

#include <memory>
#include <vector>

#include "platform/namematch.h"

struct HeldPatterns {
    std::vector<std::unique_ptr<NamePattern>> compiled;
};

// The pattern compiled, the same one for the same text; null when it is
// longer than any pattern a search keeps.
inline const NamePattern *holdPattern(HeldPatterns &held, TextView text) {
    for (const std::unique_ptr<NamePattern> &p : held.compiled)
        if (textEquals(p->text.view(), text))
            return p.get();
    std::unique_ptr<NamePattern> pattern(new NamePattern);
    if (!compileNamePattern(text, *pattern))
        return nullptr;
    held.compiled.push_back(std::move(pattern));
    return held.compiled.back().get();
}

// The pattern of a file spec: its last component, after the last
// backslash or colon.
inline const NamePattern *holdSearchPattern(HeldPatterns &held, TextView fileSpec) {
    uint16_t start = nameStart(fileSpec);
    return holdPattern(held, TextView{fileSpec.data + start, static_cast<uint16_t>(fileSpec.length - start), false});
}

// Only once no enumeration is read any more (between runs).
inline void dropHeldPatterns(HeldPatterns &held) { held.compiled.clear(); }

#endif
