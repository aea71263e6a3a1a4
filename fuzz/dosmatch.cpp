// Fuzz target: the DOS view of a name (split at its first dot, each part
// cut to its field) against a slow matcher written here from the rule. The input is a pattern, a newline and a host
// name; both matchers must agree on every input.
#include "fuzz/support.h"
#include "platform/dosmatch.h"

using namespace fuzz;

namespace {

char folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The character of a pattern field at a column: `*` stands for `?` from its
// column to the end of the field; past the typed part there is blank padding.
char patternColumn(const std::string &part, size_t column) {
    size_t star = part.find('*');
    if (star != std::string::npos && column >= star)
        return '?';
    return column < part.size() ? folded(part[column]) : ' ';
}

// A name part as its field shows it: cut to the width, blank-padded.
char nameColumn(const std::string &part, size_t column) { return column < part.size() ? folded(part[column]) : ' '; }

bool fieldMatches(const std::string &pattern, const std::string &name, size_t width) {
    for (size_t column = 0; column < width; ++column) {
        char p = patternColumn(pattern, column);
        if (p != '?' && p != nameColumn(name, column))
            return false;
    }
    return true;
}

// The pattern splits at its first dot; the name at the dot given (npos: none).
bool viewMatches(const std::string &pattern, const std::string &name, size_t dot) {
    size_t patternDot = pattern.find('.');
    std::string patternName = pattern.substr(0, patternDot);
    std::string patternExt = patternDot == std::string::npos ? std::string() : pattern.substr(patternDot + 1);
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return fieldMatches(patternName, base, 8) && fieldMatches(patternExt, ext, 3);
}

bool slowMatches(const std::string &pattern, const std::string &name) {
    if (name == "." || name == "..")
        return viewMatches(pattern, name, std::string::npos);
    // A leading dot belongs to the name part: look for dots from the second character.
    size_t first = name.size() > 1 ? name.find('.', 1) : std::string::npos;
    return viewMatches(pattern, name, first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size), pattern, name;
    bool found = false;
    splitLine(input, pattern, name, found);
    if (pattern.size() > 0xFFFF || name.size() > 0xFFFF)
        return 0;
    bool fast = dosNameMatches(patternFields(viewOf(pattern)), viewOf(name));
    bool slow = slowMatches(pattern, name);
    if (fast != slow)
        fail(("dosNameMatches(patternFields(\"" + shown(pattern) + "\"), \"" + shown(name) + "\")").c_str(),
             slow ? "match" : "no match", fast ? "match" : "no match");
    return 0;
}
