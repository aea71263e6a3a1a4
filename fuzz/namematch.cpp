// Fuzz target: the long-name matcher against a slow matcher written here
// from the rule: DOS's answer where pattern and name both fit 8.3 and no
// `*` of the pattern has a character behind it in its field; otherwise a
// backtracking match of the whole name by the four sentences of the long
// rule (platform/namematch.h), each alternative tried, letters compared by
// the simple case folding of the Unicode data files (fuzz/unicode_model.h).
// The input is a pattern, a newline and a host name; both matchers must
// agree. And the one rule applied to both sides: every name matches itself;
// a pattern in upper or lower case (what /U and the report show) matches
// what it does as typed wherever its letters keep their fold, and the
// name's case counts no more than the pattern's.
#include <vector>

#include "fuzz/support.h"
#include "fuzz/unicode_model.h"
#include "platform/namematch.h"
#include "platform/utf8.h"

using namespace fuzz;

namespace {

// ---- 8.3 --------------------------------------------------------------------

bool ascii(const std::string &s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool fits83(const std::string &s, bool pattern) {
    if (s == "." || s == "..")
        return !pattern;
    if (s.empty() || s[0] == '.' || !ascii(s))
        return false;
    size_t dot = s.find('.');
    std::string name = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (name.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    if (pattern)
        for (const std::string &field : {name, ext})
            if (field.find('*') != std::string::npos && field.find('*') + 1 != field.size())
                return false;
    return true;
}

char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// One DOS field: the typed part blank-padded, `*` as `?` to the field's end.
std::string field(const std::string &part, size_t width, bool pattern) {
    std::string out;
    for (size_t i = 0; i < width; ++i) {
        if (pattern && part.find('*') != std::string::npos && i >= part.find('*'))
            out += '?';
        else
            out += i < part.size() ? up(part[i]) : ' ';
    }
    return out;
}

std::string fields(const std::string &s, bool pattern) {
    if (s == "." || s == "..")
        return field(s, 8, false) + field("", 3, false);
    size_t dot = s.find('.');
    return field(s.substr(0, dot), 8, pattern) + field(dot == std::string::npos ? "" : s.substr(dot + 1), 3, pattern);
}

bool dosMatches(const std::string &pattern, const std::string &name) {
    std::string p = fields(pattern, true), n = fields(name, false);
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i])
            return false;
    return true;
}

// ---- the whole name -----------------------------------------------------------

// The four sentences of the rule, read one character of each side at a time.
enum Kind { kLiteral, kStar, kStarToDot, kOne, kDotOrEnd };
struct Item {
    Kind kind;
    uint32_t value; // folded code point, or an invalid byte with bit 31
};

std::vector<Item> items(const std::string &s, bool pattern) {
    std::vector<Item> out;
    for (uint16_t at = 0; at < s.size();) {
        if (pattern && s[at] == '*') {
            out.push_back({at + 1 < s.size() && s[at + 1] == '.' ? kStarToDot : kStar, 0});
            ++at;
            continue;
        }
        if (pattern && s[at] == '?') {
            out.push_back({kOne, 0});
            ++at;
            continue;
        }
        Utf8Char c = decodeUtf8(viewOf(s), at);
        out.push_back({kLiteral, c.valid ? modelFold(c.code) : 0x80000000u | c.code});
        at = static_cast<uint16_t>(at + c.length);
    }
    if (pattern) {
        // A dot is optional when everything behind it is `*`, `?` or `.`.
        for (size_t i = 0; i < out.size(); ++i) {
            bool onlyWild = out[i].kind == kLiteral && out[i].value == '.';
            for (size_t k = i + 1; k < out.size() && onlyWild; ++k)
                onlyWild = out[k].kind != kLiteral || out[k].value == '.';
            if (onlyWild)
                out[i].kind = kDotOrEnd;
        }
    }
    return out;
}

struct Backtrack {
    const std::vector<Item> &p, &n;
    size_t lastDot;
    std::vector<std::vector<int8_t>> memo;
    Backtrack(const std::vector<Item> &pp, const std::vector<Item> &nn)
        : p(pp), n(nn), lastDot(nn.size()), memo(pp.size() + 1, std::vector<int8_t>(nn.size() + 1, -1)) {
        for (size_t j = 0; j < n.size(); ++j)
            if (n[j].value == '.')
                lastDot = j;
    }
    bool dotAt(size_t j) const { return j < n.size() && n[j].value == '.'; }
    bool at(size_t i, size_t j) {
        if (memo[i][j] >= 0)
            return memo[i][j];
        bool r;
        if (i == p.size()) {
            r = j == n.size();
        } else if (p[i].kind == kStar) {
            r = at(i + 1, j) || (j < n.size() && at(i, j + 1));
        } else if (p[i].kind == kStarToDot) {
            r = at(i + 1, j) || (j < n.size() && j != lastDot && at(i, j + 1));
        } else if (p[i].kind == kOne) {
            if (j == n.size() || dotAt(j)) { // nothing, for the whole run of `?`
                size_t k = i;
                while (k < p.size() && p[k].kind == kOne)
                    ++k;
                r = at(k, j);
            } else {
                r = at(i + 1, j + 1);
            }
        } else if (p[i].kind == kDotOrEnd) {
            r = dotAt(j) ? at(i + 1, j + 1) : j == n.size() && at(i + 1, j);
        } else {
            r = j < n.size() && p[i].value == n[j].value && at(i + 1, j + 1);
        }
        memo[i][j] = r;
        return r;
    }
};

bool longMatches(const std::string &pattern, const std::string &name) {
    std::vector<Item> p = items(pattern, true), n = items(name, false);
    return Backtrack(p, n).at(0, 0);
}

bool slowMatches(const std::string &pattern, const std::string &name) {
    if (fits83(pattern, true) && fits83(name, false))
        return dosMatches(pattern, name);
    return longMatches(pattern, name);
}


// True when every character of the text folds as it does in `other`, the
// text in another case (the same characters, one for one).
bool keepsFolds(const std::string &text, const std::string &other) {
    std::vector<Item> a = items(text, false), b = items(other, false);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].value != b[i].value)
            return false;
    return true;
}

bool fastMatches(const std::string &pattern, const std::string &name) {
    NamePattern compiled;
    if (!compileNamePattern(viewOf(pattern), compiled))
        fail(("compileNamePattern(\"" + shown(pattern) + "\")").c_str(), "kept", "refused");
    return namePatternMatches(compiled, viewOf(name));
}

// Whether the 8.3 rule answers may change with the case (the Kelvin sign
// lower-cases to an ASCII k): the property holds within one rule.
bool sameRule(const std::string &a, const std::string &b) {
    return fits83(a, true) == fits83(b, true) && fits83(a, false) == fits83(b, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size), pattern, name;
    bool found = false;
    splitLine(input, pattern, name, found);
    if (pattern.size() > kLongPatternCapacity || name.size() > 255) // 255: the longest host name
        return 0;
    bool fast = fastMatches(pattern, name);
    bool slow = slowMatches(pattern, name);
    if (fast != slow)
        fail(("namePatternMatches(\"" + shown(pattern) + "\", \"" + shown(name) + "\")").c_str(),
             slow ? "match" : "no match", fast ? "match" : "no match");
    if (!fastMatches(name, name))
        fail(("the name \"" + shown(name) + "\" as its own pattern").c_str(), "match", "no match");
    for (bool toUpper : {true, false}) {
        std::string casedPattern = modelCase(pattern, toUpper, true), casedName = modelCase(name, toUpper, true);
        if (casedPattern.size() <= kLongPatternCapacity && keepsFolds(pattern, casedPattern) &&
            sameRule(pattern, casedPattern) && fastMatches(casedPattern, name) != fast)
            fail(("\"" + shown(casedPattern) + "\" against \"" + shown(name) + "\" as typed: \"" + shown(pattern) + "\"").c_str(),
                 fast ? "match" : "no match", fast ? "no match" : "match");
        if (casedName.size() <= 255 && keepsFolds(name, casedName) && sameRule(name, casedName) &&
            fastMatches(pattern, casedName) != fast)
            fail(("\"" + shown(pattern) + "\" against \"" + shown(casedName) + "\", the case of \"" + shown(name) + "\"").c_str(),
                 fast ? "match" : "no match", fast ? "no match" : "match");
        if (casedName.size() <= 255 && keepsFolds(name, casedName) && !fastMatches(name, casedName))
            fail(("the name \"" + shown(name) + "\" against its other case").c_str(), "match", "no match");
    }
    return 0;
}
