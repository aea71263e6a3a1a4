// A slow, independent model of the command line's rules, written from the
// rules themselves, for the fuzz targets to compare the core against.
#ifndef VESKO_FUZZ_CMDLINE_MODEL_H
#define VESKO_FUZZ_CMDLINE_MODEL_H

#include <string>
#include <vector>

#include "common/records.h"
#include "fuzz/support.h"

namespace fuzz {

struct TailModel {
    std::vector<std::string> specs;   // raw texts, as stored
    std::vector<std::string> options; // option tokens, upper-cased
    bool ended = false;               // the run ends (exit code 1)
    std::string invalid;              // the token named as invalid, if any
};

// The option forms: a letter standing alone, C followed by D or 1, D alone
// or followed by Y; anything behind the third character is not looked at.
// With long names, --NULL as well.
inline bool modelValidOption(const std::string &t) {
    if (t.size() < 2)
        return false;
    if (kLongNames && t == "--NULL")
        return true;
    const std::string alone = "ABFIKLNPUZ";
    if (alone.find(t[1]) != std::string::npos)
        return t.size() == 2;
    if (t[1] == 'C')
        return t.size() >= 3 && (t[2] == 'D' || t[2] == '1');
    if (t[1] == 'D')
        return t.size() == 2 || t[2] == 'Y';
    return false;
}

// Blank-separated tokens; runs of blanks separate like one.
inline std::vector<std::string> blankTokens(const std::string &tail) {
    std::vector<std::string> out;
    std::string current;
    for (char c : tail) {
        if (c == ' ') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

inline TailModel modelTokenize(const std::string &tail) {
    TailModel m;
    for (const std::string &token : blankTokens(tail)) {
        bool option = token[0] == '/' || token[0] == '-';
        std::vector<std::string> &table = option ? m.options : m.specs;
        if (table.size() == kSlotCount) {
            m.ended = true;
            return m;
        }
        if (!option) {
            m.specs.push_back(token.substr(0, decltype(SearchSpec::raw)::capacity));
            continue;
        }
        m.options.push_back(upper(token));
        if (!modelValidOption(m.options.back())) {
            m.ended = true;
            m.invalid = m.options.back();
            return m;
        }
    }
    return m;
}

} // namespace fuzz

#endif
