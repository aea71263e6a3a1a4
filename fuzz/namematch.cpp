// Fuzz target: the long-name matcher against a slow matcher written here
// from the rule: DOS's answer where pattern and name both fit 8.3 and no
// `*` of the pattern has a character behind it in its field; otherwise a
// backtracking match of the whole name, with the optional trailing `?`s and
// the optional extension tried as the alternatives they are. The input is a
// pattern, a newline and a host name; both matchers must agree.
#include <vector>

#include "platform/utf8.h"
#include "fuzz/support.h"
#include "platform/namematch.h"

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

enum Kind { kLiteral, kStar, kOne, kOneOrNone };
struct Item {
    Kind kind;
    uint32_t value; // folded code point, or an invalid byte with bit 31
};

std::vector<Item> items(const std::string &s, bool pattern) {
    std::vector<Item> out;
    for (uint16_t at = 0; at < s.size();) {
        if (pattern && (s[at] == '*' || s[at] == '?')) {
            out.push_back({s[at] == '*' ? kStar : kOne, 0});
            ++at;
            continue;
        }
        Utf8Char c = decodeUtf8(viewOf(s), at);
        out.push_back({kLiteral, c.valid ? foldCodePoint(c.code) : 0x80000000u | c.code});
        at = static_cast<uint16_t>(at + c.length);
    }
    return out;
}

struct Backtrack {
    const std::vector<Item> &p, &n;
    std::vector<std::vector<int8_t>> memo;
    Backtrack(const std::vector<Item> &pp, const std::vector<Item> &nn)
        : p(pp), n(nn), memo(pp.size() + 1, std::vector<int8_t>(nn.size() + 1, -1)) {}
    bool at(size_t i, size_t j) {
        if (memo[i][j] >= 0)
            return memo[i][j];
        bool r;
        if (i == p.size())
            r = j == n.size();
        else if (p[i].kind == kStar)
            r = at(i + 1, j) || (j < n.size() && at(i, j + 1));
        else if (p[i].kind == kOneOrNone)
            r = at(i + 1, j) || (j < n.size() && at(i + 1, j + 1));
        else if (j == n.size())
            r = false;
        else if (p[i].kind == kOne)
            r = at(i + 1, j + 1);
        else
            r = p[i].value == n[j].value && at(i + 1, j + 1);
        memo[i][j] = r;
        return r;
    }
};

bool wholeMatches(const std::vector<Item> &p, const std::vector<Item> &n) { return Backtrack(p, n).at(0, 0); }

bool longMatches(const std::string &pattern, const std::string &name) {
    std::vector<Item> p = items(pattern, true), n = items(name, false);
    size_t dot = p.size();
    for (size_t i = 0; i < p.size() && dot == p.size(); ++i)
        if (p[i].kind == kLiteral && p[i].value == '.')
            dot = i;
    // A run of `?` that ends the name part or the extension may match fewer.
    for (size_t end : {dot, p.size()})
        for (size_t i = end; i > 0 && (p[i - 1].kind == kOne || p[i - 1].kind == kOneOrNone); --i)
            p[i - 1].kind = kOneOrNone;
    if (wholeMatches(p, n))
        return true;
    bool onlyQuestions = dot + 1 < p.size();
    for (size_t i = dot + 1; i < p.size(); ++i)
        onlyQuestions = onlyQuestions && p[i].kind == kOneOrNone;
    if (dot < p.size() && onlyQuestions && wholeMatches(std::vector<Item>(p.begin(), p.begin() + dot), n))
        return true;
    bool endsDotStar = p.size() >= 2 && p[p.size() - 2].kind == kLiteral && p[p.size() - 2].value == '.' &&
                       p.back().kind == kStar;
    return endsDotStar && wholeMatches(std::vector<Item>(p.begin(), p.end() - 2), n);
}

bool slowMatches(const std::string &pattern, const std::string &name) {
    if (fits83(pattern, true) && fits83(name, false))
        return dosMatches(pattern, name);
    return longMatches(pattern, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size), pattern, name;
    bool found = false;
    splitLine(input, pattern, name, found);
    if (pattern.size() > kLongPatternCapacity || name.size() > 255) // 255: the longest host name
        return 0;
    NamePattern compiled;
    if (!compileNamePattern(viewOf(pattern), compiled))
        fail(("compileNamePattern(\"" + shown(pattern) + "\")").c_str(), "kept", "refused");
    bool fast = namePatternMatches(compiled, viewOf(name));
    bool slow = slowMatches(pattern, name);
    if (fast != slow)
        fail(("namePatternMatches(\"" + shown(pattern) + "\", \"" + shown(name) + "\")").c_str(),
             slow ? "match" : "no match", fast ? "match" : "no match");
    return 0;
}
