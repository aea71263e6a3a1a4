// Helpers shared by the fuzz targets: conversions between the core's texts
// and std::string, and the check that stops a run at the first difference.
#ifndef VESKO_FUZZ_SUPPORT_H
#define VESKO_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace fuzz {

inline TextView viewOf(const std::string &s) {
    return TextView{s.data(), static_cast<uint16_t>(s.size()), false};
}

template <uint16_t N> std::string str(const BoundedString<N> &s) { return std::string(s.text, s.length); }

inline std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Printable form of a text for a failure message.
inline std::string shown(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char *what, const std::string &expected, const std::string &got) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
                 shown(expected).c_str(), shown(got).c_str());
    std::abort();
}

inline void expectEqual(const char *what, const std::string &expected, const std::string &got) {
    if (expected != got)
        fail(what, expected, got);
}

inline void expectTrue(const char *what, bool condition) {
    if (!condition)
        fail(what, "true", "false");
}

// Reads fixed-width fields from the front of the input; zeros once it is used up.
struct Reader {
    const uint8_t *data;
    size_t size;

    uint8_t byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    uint64_t bytes(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(data), size);
        size = 0;
        return s;
    }
};

// Splits a text at its first newline; `found` tells whether there was one.
inline void splitLine(const std::string &s, std::string &head, std::string &tail, bool &found) {
    size_t cut = s.find('\n');
    found = cut != std::string::npos;
    head = found ? s.substr(0, cut) : s;
    tail = found ? s.substr(cut + 1) : std::string();
}

} // namespace fuzz

#endif
