#include "platform/namematch.h"

#include "platform/utf8.h"

namespace {

bool isDotEntry(TextView t) {
    return (t.length == 1 && t.data[0] == '.') || (t.length == 2 && t.data[0] == '.' && t.data[1] == '.');
}

// 8.3 in ASCII; with `wildcards`, a `*` must also end its field.
bool fitsDos(TextView t, bool wildcards) {
    if (isDotEntry(t))
        return !wildcards;
    uint16_t field = 0, dots = 0;
    bool starSeen = false;
    for (uint16_t i = 0; i < t.length; ++i) {
        char c = t.data[i];
        if (static_cast<uint8_t>(c) >= 0x80)
            return false;
        if (c == '.') {
            if (i == 0 || ++dots > 1)
                return false;
            field = 0;
            starSeen = false;
            continue;
        }
        if (wildcards && starSeen)
            return false;
        starSeen = c == '*';
        if (++field > (dots ? 3 : 8))
            return false;
    }
    return t.length > 0;
}

// Pattern tokens and name characters share one code space: a folded code
// point, or an invalid byte with the high bit set.
enum : uint32_t { kInvalidByte = 0x80000000u, kStar = 0xFFFFFFF0u, kOne = 0xFFFFFFF1u, kOneOrNone = 0xFFFFFFF2u };

uint32_t foldedAt(TextView t, uint16_t &at) {
    Utf8Char c = decodeUtf8(t, at);
    at = static_cast<uint16_t>(at + c.length);
    return c.valid ? foldCodePoint(c.code) : (kInvalidByte | c.code);
}

// A run of `?` ending at `end` (exclusive) in the token list becomes optional.
void loosenRunBefore(NamePattern &t, uint16_t end) {
    for (uint16_t i = end; i > 0 && t.tokens[i - 1] == kOne; --i)
        t.tokens[i - 1] = kOneOrNone;
}

void tokenize(TextView p, NamePattern &t) {
    t.tokenCount = 0;
    uint16_t firstDot = UINT16_MAX; // token index of the first dot
    for (uint16_t at = 0; at < p.length;) {
        char c = p.data[at];
        if (c == '.' && firstDot == UINT16_MAX) {
            loosenRunBefore(t, t.tokenCount);
            firstDot = t.tokenCount;
        }
        uint32_t token = c == '*' ? uint32_t{kStar} : c == '?' ? uint32_t{kOne} : 0u;
        if (token != 0)
            ++at;
        else
            token = foldedAt(p, at);
        t.tokens[t.tokenCount++] = token;
    }
    loosenRunBefore(t, t.tokenCount);
    t.tailStart = t.tokenCount;
    if (firstDot == UINT16_MAX)
        return;
    bool onlyQuestions = t.tokenCount > firstDot + 1;
    for (uint16_t i = static_cast<uint16_t>(firstDot + 1); i < t.tokenCount; ++i)
        onlyQuestions = onlyQuestions && t.tokens[i] == kOneOrNone;
    if (onlyQuestions)
        t.tailStart = firstDot;
    else if (t.tokenCount >= 2 && t.tokens[t.tokenCount - 2] == '.' && t.tokens[t.tokenCount - 1] == kStar)
        t.tailStart = static_cast<uint16_t>(t.tokenCount - 2);
}

// Each state is a position in the token list; `*` and an optional `?` may
// be passed without a character, so a state brings the next one along. The
// states in play are few: they are kept as a list, and a stamp per state
// tells whether it is in the list of this step.
void nextStamp(NameMatchScratch &m) {
    if (++m.stamp == 0) { // wrapped: no old stamp may look current
        for (uint16_t &s : m.seenAt)
            s = 0;
        m.stamp = 1;
    }
}

void addState(const NamePattern &t, NameMatchScratch &m, NameMatchScratch::States &states, uint16_t at) {
    while (m.seenAt[at] != m.stamp) {
        m.seenAt[at] = m.stamp;
        states.list[states.count++] = at;
        if (at == t.tokenCount || (t.tokens[at] != kStar && t.tokens[at] != kOneOrNone))
            return;
        ++at;
    }
}

bool longMatches(const NamePattern &t, TextView name, NameMatchScratch &m) {
    NameMatchScratch::States *now = &m.a, *next = &m.b;
    now->count = 0;
    nextStamp(m);
    addState(t, m, *now, 0);
    for (uint16_t at = 0; at < name.length;) {
        uint32_t c = foldedAt(name, at);
        next->count = 0;
        nextStamp(m);
        for (uint16_t k = 0; k < now->count; ++k) {
            uint16_t state = now->list[k];
            if (state == t.tokenCount)
                continue;
            uint32_t token = t.tokens[state];
            if (token == kStar)
                addState(t, m, *next, state);
            else if (token == kOne || token == kOneOrNone || token == c)
                addState(t, m, *next, static_cast<uint16_t>(state + 1));
        }
        if (next->count == 0)
            return false;
        NameMatchScratch::States *swap = now;
        now = next;
        next = swap;
    }
    return m.seenAt[t.tokenCount] == m.stamp || m.seenAt[t.tailStart] == m.stamp;
}

NameMatchScratch scratch; // the single-threaded callers'

struct Kept {
    NamePattern pattern;
    uint32_t serial;
    uint32_t lastUse;
};

enum : uint16_t { kKeptPatterns = 48 };
Kept kept[kKeptPatterns];
uint32_t serials, uses;

} // namespace

bool nameFitsDos(TextView name) { return fitsDos(name, false); }

bool compileNamePattern(TextView pattern, NamePattern &out) {
    if (pattern.length > kLongPatternCapacity)
        return false;
    out.text.assign(pattern);
    out.dosRule = fitsDos(pattern, true);
    out.fields = patternFields(pattern);
    tokenize(pattern, out);
    // "*.*" and "*": every name, without looking (the walk's subdirectory pass).
    out.matchesAll = out.tokenCount >= 1 && out.tokens[0] == kStar && (out.tokenCount == 1 || out.tailStart == 1);
    return true;
}

bool namePatternMatches(const NamePattern &pattern, TextView name, NameMatchScratch &m) {
    if (pattern.dosRule && nameFitsDos(name))
        return dosNameMatches(pattern.fields, name);
    return pattern.matchesAll || longMatches(pattern, name, m);
}

bool namePatternMatches(const NamePattern &pattern, TextView name) { return namePatternMatches(pattern, name, scratch); }

uint32_t keepPattern(TextView pattern) {
    Kept *slot = &kept[0];
    for (Kept &k : kept) {
        if (k.serial != 0 && textEquals(k.pattern.text.view(), pattern)) {
            k.lastUse = ++uses;
            return k.serial;
        }
        if (k.lastUse < slot->lastUse)
            slot = &k;
    }
    if (!compileNamePattern(pattern, slot->pattern))
        return 0;
    slot->serial = ++serials;
    slot->lastUse = ++uses;
    return slot->serial;
}

const NamePattern *keptPattern(uint32_t serial) {
    for (Kept &k : kept) {
        if (serial != 0 && k.serial == serial) {
            k.lastUse = ++uses;
            return &k.pattern;
        }
    }
    return nullptr;
}
