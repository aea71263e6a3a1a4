#include "platform/namematch.h"

#include "platform/utf8.h"

namespace {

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
// point, or an invalid byte with the high bit set. Wildcards lie above both.
enum : uint32_t {
    kInvalidByte = 0x80000000u,
    kStar = 0xFFFFFFF0u,     // any run of characters, dots included
    kStarToDot = 0xFFFFFFF1u, // a `*` right before a `.`: any run but the name's last dot
    kOne = 0xFFFFFFF2u,      // `?`: one character; at a dot or the name's end, nothing
    kDotOrEnd = 0xFFFFFFF3u, // a `.` followed only by wildcards: a dot, or nothing at the end
};

uint32_t foldedAt(TextView t, uint16_t &at) {
    Utf8Char c = decodeUtf8(t, at);
    at = static_cast<uint16_t>(at + c.length);
    return c.valid ? foldCodePoint(c.code) : (kInvalidByte | c.code);
}

void tokenize(TextView p, NamePattern &t) {
    t.tokenCount = 0;
    for (uint16_t at = 0; at < p.length;) {
        char c = p.data[at];
        uint32_t token;
        if (c == '*') {
            token = at + 1 < p.length && p.data[at + 1] == '.' ? uint32_t{kStarToDot} : uint32_t{kStar};
            ++at;
        } else if (c == '?') {
            token = kOne;
            ++at;
        } else {
            token = foldedAt(p, at);
        }
        t.tokens[t.tokenCount++] = token;
    }
    // A dot with only wildcards (and such dots) behind it may stand for the
    // end of the name: "readme.*" finds README, "*.??" finds Makefile.
    for (uint16_t i = t.tokenCount; i > 0; --i) {
        uint32_t &token = t.tokens[i - 1];
        if (token == '.')
            token = kDotOrEnd;
        else if (token != kStar && token != kStarToDot && token != kOne && token != kDotOrEnd)
            break;
    }
}

// Each state is a position in the token list. Which wildcards may be passed
// without a character depends on what comes next in the name (a dot, the
// end, another character), so the states of a step are closed over those
// passes just before the step's character is taken. The states in play are
// few: they are kept as a list, and a stamp per state tells whether it is
// in the list of this step.
typedef NameMatchScratch::States States;

void nextStamp(NameMatchScratch &m) {
    if (++m.stamp == 0) { // wrapped: no old stamp may look current
        for (uint16_t &s : m.seenAt)
            s = 0;
        m.stamp = 1;
    }
}

void addState(NameMatchScratch &m, States &states, uint16_t at) {
    if (m.seenAt[at] != m.stamp) {
        m.seenAt[at] = m.stamp;
        states.list[states.count++] = at;
    }
}

enum Ahead : uint8_t { kAheadChar, kAheadDot, kAheadEnd };

// Adds what the states reach without taking a character, before `ahead`.
void closeStates(const NamePattern &t, NameMatchScratch &m, States &states, Ahead ahead) {
    for (uint16_t k = 0; k < states.count; ++k) {
        uint16_t state = states.list[k];
        if (state == t.tokenCount)
            continue;
        uint32_t token = t.tokens[state];
        if (token == kStar || token == kStarToDot || (token == kOne && ahead != kAheadChar) ||
            (token == kDotOrEnd && ahead == kAheadEnd))
            addState(m, states, static_cast<uint16_t>(state + 1));
    }
}

bool longMatches(const NamePattern &t, TextView name, NameMatchScratch &m) {
    States *now = &m.a, *next = &m.b;
    uint16_t lastDot = UINT16_MAX;
    for (uint16_t i = 0; i < name.length; ++i)
        if (name.data[i] == '.')
            lastDot = i;
    now->count = 0;
    nextStamp(m);
    addState(m, *now, 0);
    for (uint16_t at = 0; at < name.length;) {
        uint16_t here = at;
        uint32_t c = foldedAt(name, at);
        closeStates(t, m, *now, c == '.' ? kAheadDot : kAheadChar);
        next->count = 0;
        nextStamp(m);
        for (uint16_t k = 0; k < now->count; ++k) {
            uint16_t state = now->list[k];
            if (state == t.tokenCount)
                continue;
            uint32_t token = t.tokens[state];
            if (token == kStar || (token == kStarToDot && here != lastDot))
                addState(m, *next, state);
            else if ((token == kOne && c != '.') || (token == kDotOrEnd && c == '.') || token == c)
                addState(m, *next, static_cast<uint16_t>(state + 1));
        }
        if (next->count == 0)
            return false;
        States *swap = now;
        now = next;
        next = swap;
    }
    closeStates(t, m, *now, kAheadEnd);
    return m.seenAt[t.tokenCount] == m.stamp;
}

NameMatchScratch scratch; // the single-threaded callers'

} // namespace

bool nameFitsDos(TextView name) { return fitsDos(name, false); }

bool compileNamePattern(TextView pattern, NamePattern &out) {
    if (pattern.length > kLongPatternCapacity)
        return false;
    out.text.assign(pattern);
    out.dosRule = fitsDos(pattern, true);
    out.fields = patternFields(pattern);
    tokenize(pattern, out);
    // "*.*" takes every name, by the DOS rule and the long one alike: the
    // walk's subdirectory pass matches without looking. ("*" takes by the
    // DOS rule only the 8.3 names without an extension.)
    out.matchesAll = out.tokenCount == 3 && out.tokens[0] == kStarToDot && out.tokens[1] == kDotOrEnd &&
                     out.tokens[2] == kStar;
    return true;
}

bool namePatternMatches(const NamePattern &pattern, TextView name, NameMatchScratch &m) {
    if (pattern.matchesAll)
        return true;
    if (pattern.dosRule && nameFitsDos(name))
        return dosNameMatches(pattern.fields, name);
    return longMatches(pattern, name, m);
}

bool namePatternMatches(const NamePattern &pattern, TextView name) { return namePatternMatches(pattern, name, scratch); }
