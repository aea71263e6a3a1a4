// The wildcard rules against what DOS itself returned for 31 patterns, and
// the DOS view of the entries "." and "..".
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/dosmatch.h"

namespace {

// Checks dosNameMatches against a table of recorded DOS searches and against a few cases written
// out by hand. Both tests go through one helper, which splits the pattern into fields and asks
// whether a name fits them. The table has one row a line, a key and its names parted by a tab, and
// this function splits the names at white space.
std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool matches(const std::string &pattern, const std::string &name) {
    DosFields f = patternFields(TextView{pattern.data(), static_cast<uint16_t>(pattern.size()), false});
    return dosNameMatches(f, TextView{name.data(), static_cast<uint16_t>(name.size()), false});
}

TEST(DosMatch, SameAsDosForEveryRecordedPattern) {
    std::ifstream in(VESKO_DATA_DIR "/dos-find-first.tsv");
    ASSERT_TRUE(in) << "recorded data missing";
    std::vector<std::string> files;
    int patterns = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        std::string pattern = line.substr(0, tab);
        std::vector<std::string> names = words(line.substr(tab + 1));
        // This row must come before the patterns, since each pattern is tried on the list of files
        // as it stands.
        if (pattern == "files") {
            files = names;
            files.push_back(".");
            files.push_back("..");
            continue;
        }
        std::set<std::string> expected(names.begin(), names.end()), got;
        for (const auto &f : files)
            if (matches(pattern, f))
                got.insert(f);
        EXPECT_EQ(got, expected) << pattern;
        ++patterns;
    }
    // Without this count, an empty or shortened table would pass, having compared too little.
    EXPECT_EQ(patterns, 31);
}

// DOS's own view of an 8.3 name: split at its first dot, "." and ".." have
// no extension.
TEST(DosMatch, DotEntriesAndShortExtensions) {
    // The rows with *.c show that the extension must fit as a whole, in either case: C does, CPP
    // does not.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"*.*", ".", true}, {"*.", "..", true}, {"*", "..", true}, {"?.*", ".", true},
        {"*.c", "MAIN.C", true}, {"*.c", "MAIN.CPP", false}, {"notes.*", "NOTES", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(std::get<0>(c), std::get<1>(c)), std::get<2>(c)) << std::get<0>(c) << " " << std::get<1>(c);
}

} // namespace
