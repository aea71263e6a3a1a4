#include "platform/namematch.h"

#include "common/utf8.h"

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

struct Tokens {
    uint32_t token[kLongPatternCapacity];
    uint16_t count;
    uint16_t tailStart; // where an optional extension starts; count when there is none
};

// A run of `?` ending at `end` (exclusive) in the token list becomes optional.
void loosenRunBefore(Tokens &t, uint16_t end) {
    for (uint16_t i = end; i > 0 && t.token[i - 1] == kOne; --i)
        t.token[i - 1] = kOneOrNone;
}

void tokenize(TextView p, Tokens &t) {
    t.count = 0;
    uint16_t firstDot = UINT16_MAX; // token index of the first dot
    for (uint16_t at = 0; at < p.length;) {
        char c = p.data[at];
        if (c == '.' && firstDot == UINT16_MAX) {
            loosenRunBefore(t, t.count);
            firstDot = t.count;
        }
        uint32_t token = c == '*' ? uint32_t{kStar} : c == '?' ? uint32_t{kOne} : 0u;
        if (token != 0)
            ++at;
        else
            token = foldedAt(p, at);
        t.token[t.count++] = token;
    }
    loosenRunBefore(t, t.count);
    t.tailStart = t.count;
    if (firstDot == UINT16_MAX)
        return;
    bool onlyQuestions = t.count > firstDot + 1;
    for (uint16_t i = static_cast<uint16_t>(firstDot + 1); i < t.count; ++i)
        onlyQuestions = onlyQuestions && t.token[i] == kOneOrNone;
    if (onlyQuestions)
        t.tailStart = firstDot;
    else if (t.count >= 2 && t.token[t.count - 2] == '.' && t.token[t.count - 1] == kStar)
        t.tailStart = static_cast<uint16_t>(t.count - 2);
}

// Each state is a position in the token list; `*` and an optional `?` may
// be passed without a character.
void close(const Tokens &t, uint8_t *states) {
    for (uint16_t i = 0; i < t.count; ++i)
        if (states[i] && (t.token[i] == kStar || t.token[i] == kOneOrNone))
            states[i + 1] = 1;
}

bool longMatches(TextView pattern, TextView name) {
    static Tokens t;
    tokenize(pattern, t);
    uint8_t states[kLongPatternCapacity + 1] = {}, next[kLongPatternCapacity + 1];
    states[0] = 1;
    close(t, states);
    for (uint16_t at = 0; at < name.length;) {
        uint32_t c = foldedAt(name, at);
        bool any = false;
        for (uint16_t i = 0; i <= t.count; ++i)
            next[i] = 0;
        for (uint16_t i = 0; i < t.count; ++i) {
            if (!states[i])
                continue;
            uint32_t token = t.token[i];
            if (token == kStar)
                next[i] = 1;
            else if (token == kOne || token == kOneOrNone || token == c)
                next[i + 1] = 1;
            else
                continue;
            any = true;
        }
        if (!any)
            return false;
        close(t, next);
        for (uint16_t i = 0; i <= t.count; ++i)
            states[i] = next[i];
    }
    return states[t.count] || states[t.tailStart];
}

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
    return true;
}

bool namePatternMatches(const NamePattern &pattern, TextView name) {
    if (pattern.dosRule && nameFitsDos(name))
        return dosNameMatches(pattern.fields, name);
    return longMatches(pattern.text.view(), name);
}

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
