// The letter case of the models, read from the Unicode data files that the
// tables are generated from (Debian's unicode-data, /usr/share/unicode, or
// the folder VESKO_UNICODE_DATA names): UnicodeData.txt's simple upper and
// lower case, CaseFolding.txt's simple folding (status C and S). The models
// never borrow the program's tables, so a table that differs from the data
// shows as a difference.
#ifndef VESKO_FUZZ_UNICODE_MODEL_H
#define VESKO_FUZZ_UNICODE_MODEL_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/utf8.h"

namespace fuzz {

struct UnicodeCase {
    std::unordered_map<uint32_t, uint32_t> upper, lower, fold;
};

inline std::vector<std::string> dataFields(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line.substr(0, line.find('#')));
    while (std::getline(in, field, ';')) {
        size_t a = field.find_first_not_of(' '), b = field.find_last_not_of(' ');
        fields.push_back(a == std::string::npos ? "" : field.substr(a, b - a + 1));
    }
    return fields;
}

inline const UnicodeCase &unicodeCase() {
    static UnicodeCase data;
    static bool loaded = false;
    if (loaded)
        return data;
    const char *dir = std::getenv("VESKO_UNICODE_DATA");
    std::string folder = dir && *dir ? dir : "/usr/share/unicode";
    std::ifstream unicode(folder + "/UnicodeData.txt"), folding(folder + "/CaseFolding.txt");
    if (!unicode || !folding) {
        std::fprintf(stderr, "the Unicode data files are not in %s (scripts/install-deps.sh test)\n", folder.c_str());
        std::abort();
    }
    std::string line;
    while (std::getline(unicode, line)) {
        std::vector<std::string> f = dataFields(line);
        if (f.size() < 14)
            continue;
        uint32_t code = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        if (!f[12].empty())
            data.upper[code] = static_cast<uint32_t>(std::stoul(f[12], nullptr, 16));
        if (!f[13].empty())
            data.lower[code] = static_cast<uint32_t>(std::stoul(f[13], nullptr, 16));
    }
    while (std::getline(folding, line)) {
        std::vector<std::string> f = dataFields(line);
        if (f.size() >= 3 && (f[1] == "C" || f[1] == "S"))
            data.fold[static_cast<uint32_t>(std::stoul(f[0], nullptr, 16))] =
                static_cast<uint32_t>(std::stoul(f[2], nullptr, 16));
    }
    loaded = true;
    return data;
}

inline uint32_t modelMapped(const std::unordered_map<uint32_t, uint32_t> &table, uint32_t code) {
    auto it = table.find(code);
    return it == table.end() ? code : it->second;
}

inline uint32_t modelFold(uint32_t code) { return modelMapped(unicodeCase().fold, code); }

// A text in upper or lower case: every well-formed character mapped, every
// other byte kept; without `unicode` (the DOS limits) only a to z.
inline std::string modelCase(const std::string &text, bool toUpper, bool unicode = kLongNames) {
    std::string out;
    TextView view{text.data(), static_cast<uint16_t>(text.size()), false};
    for (uint16_t at = 0; at < text.size();) {
        Utf8Char c = decodeUtf8(view, at);
        if (!c.valid || !unicode) {
            char b = text[at];
            if (toUpper && b >= 'a' && b <= 'z')
                b = static_cast<char>(b - 32);
            else if (!toUpper && b >= 'A' && b <= 'Z')
                b = static_cast<char>(b + 32);
            out += b;
            ++at;
            continue;
        }
        char bytes[4];
        uint32_t mapped = modelMapped(toUpper ? unicodeCase().upper : unicodeCase().lower, c.code);
        out.append(bytes, encodeUtf8(mapped, bytes));
        at = static_cast<uint16_t>(at + c.length);
    }
    return out;
}

} // namespace fuzz

#endif
