// The typed name as the search key, the one case rule and the limits of a
// host with long names, through whole runs of the core: these hold with a
// host's capacities (core_tests_host) and step aside under the DOS ones,
// whose 8.3 rule the other core tests cover.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "machine.h"

using namespace testing_machine;

namespace {

#define HOST_LIMITS_ONLY()                                                  \
    do {                                                                    \
        if (!kLongNames)                                                    \
            GTEST_SKIP() << "a host's long names and paths";                \
    } while (0)

// The names-only lines of the report, between the header and the summary.
std::vector<std::string> matchLines() {
    std::vector<std::string> lines = reportLines(scripted::stdoutText());
    if (lines.size() < 4)
        return {};
    return std::vector<std::string>(lines.begin() + 2, lines.end() - 2);
}

int runWords(const std::vector<std::string> &words) {
    scripted::setCommandWords(words);
    return scripted::run();
}

// /U upper-cases what is shown, never what is searched: the dotless ı
// upper-cases to I, which would find the i of another file.
TEST(HostLimits, UpperCaseShowsButNeverChangesWhatIsFound) {
    HOST_LIMITS_ONLY();
    const std::string dotless = "k\xc4\xb1rm\xc4\xb1z\xc4\xb1.txt"; // kırmızı.txt
    for (const char *option : {"/N", "/N /U", "/DY", "/DY /U"}) {
        fresh();
        scripted::addFile("C:\\kirmizi.txt", 1);
        scripted::addFile("C:\\" + dotless, 2);
        std::vector<std::string> words = {dotless};
        std::string rest = option;
        for (size_t at = 0; at < rest.size();) {
            size_t end = rest.find(' ', at);
            words.push_back(rest.substr(at, end - at));
            at = end == std::string::npos ? rest.size() : end + 1;
        }
        EXPECT_EQ(runWords(words), 0) << option;
        std::vector<std::string> lines = reportLines(scripted::stdoutText());
        bool upper = rest.find("/U") != std::string::npos;
        ASSERT_FALSE(lines.empty()) << option;
        EXPECT_EQ(lines[0], upper ? "Searching for KIRMIZI.TXT in all subdirectories"
                                  : "Searching for " + dotless + " in all subdirectories")
            << option;
        bool deleting = rest.find("/DY") != std::string::npos;
        EXPECT_TRUE(scripted::exists("C:\\kirmizi.txt")) << option;
        EXPECT_EQ(scripted::exists("C:\\" + dotless), !deleting) << option;
        EXPECT_EQ(lines.back(), deleting ? "1 file(s) deleted for 2 total byte(s)" : "1 file(s) found occupying 2 byte(s)")
            << option;
    }
}

// Every name finds itself, and the letters that fold alike find each other,
// typed in either case, with /U or without.
TEST(HostLimits, ANameFindsItselfAndWhatFoldsAlike) {
    HOST_LIMITS_ONLY();
    const std::string sharpCapital = "STRA\xe1\xba\x9e" "E.txt"; // STRAẞE.txt
    const std::string sharpSmall = "stra\xc3\x9f" "e.txt";       // straße.txt
    const std::string prosgegrammeni = "\xe1\xbe\x88.txt";       // ᾈ.txt
    struct Case {
        std::string typed;
        std::set<std::string> found;
    };
    const Case cases[] = {
        {sharpCapital, {"\\" + sharpCapital, "\\" + sharpSmall}},
        {"stra\xc3\x9f" "e*", {"\\" + sharpCapital, "\\" + sharpSmall}},
        {"STRASSE.txt", {"\\STRASSE.txt"}},
        {prosgegrammeni, {"\\" + prosgegrammeni}},
        {"\xe2\x84\xaa" "elvin.*", {"\\kelvin.txt"}}, // the Kelvin sign
        {"\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1.*", {"\\\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91.txt"}}, // σοφια, ΣΟΦΙΑ
    };
    for (const Case &c : cases) {
        for (bool upper : {false, true}) {
            fresh();
            for (const std::string &name : {sharpCapital, sharpSmall, std::string("STRASSE.txt"), prosgegrammeni,
                                            std::string("kelvin.txt"),
                                            std::string("\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91.txt")})
                scripted::addFile("C:\\" + name, 1);
            std::vector<std::string> words = {c.typed, "/N"};
            if (upper)
                words.push_back("/U");
            EXPECT_EQ(runWords(words), 0) << c.typed;
            std::set<std::string> found;
            for (const std::string &line : matchLines())
                found.insert(line);
            if (upper) { // shown in upper case: compare the count
                EXPECT_EQ(found.size(), c.found.size()) << c.typed;
            } else {
                EXPECT_EQ(found, c.found) << c.typed;
            }
        }
    }
}

std::string refusal() {
    const std::string &t = scripted::transcript();
    size_t at = t.find("longer than any name can be: ");
    return at == std::string::npos ? "" : t.substr(at, t.find('\n', at) - at);
}

// A typed name is refused when no host name can match it: its fixed
// characters, or one of its directory levels, longer than the longest host
// name. Wildcards do not count: "*" and 255 characters, 256 "?", find a
// name of 255.
TEST(HostLimits, ATypedNameIsRefusedOnlyWhenNoNameCanMatchIt) {
    HOST_LIMITS_ONLY();
    const std::string longest(kNameUnitLimit, 'n');
    struct Case {
        std::string typed;
        bool refused;
    };
    const Case cases[] = {
        {longest, false},
        {longest + "n", true},
        {"*" + longest, false},
        {"*" + longest + "n", true},
        {std::string(kNameUnitLimit + 1, '?'), false},
        {std::string(600, '?'), false},
        {std::string(600, '*') + longest, false},
        {longest + ".*", false},
        {longest + "." + std::string(300, '?'), false},
        {"sub\\" + longest + "n\\x.txt", true}, // a directory level
        {"sub/" + longest + "n/x.txt", true},
        {longest + "\\*.txt", false},
    };
    for (const Case &c : cases) {
        fresh();
        scripted::addDir("C:\\" + longest);
        scripted::addFile("C:\\" + longest + "\\" + longest, 7);
        int code = runWords({c.typed, "/N"});
        EXPECT_EQ(code, c.refused ? 1 : 0) << c.typed.size();
        EXPECT_EQ(refusal(), c.refused ? "longer than any name can be: " + c.typed : "") << c.typed.size();
        if (!c.refused && c.typed.find('\\') == std::string::npos)
            EXPECT_EQ(matchLines(), std::vector<std::string>{"\\" + longest + "\\" + longest}) << c.typed.size();
    }
}

// A directory is entered only while the host path it stands for (the DOS
// path and what the drive's mapped root adds) is within the host's limit,
// so that every path the report names can be opened.
TEST(HostLimits, TheDepthLimitIsTheHostPathsLimit) {
    HOST_LIMITS_ONLY();
    const std::string level(200, 'd');
    for (uint16_t extra : {0, 1000, 3000}) {
        fresh();
        scripted::setHostPathExtra(extra);
        std::string dir = "C:";
        size_t entered = 0;
        for (int i = 0; i < 25; ++i) {
            dir += "\\" + level;
            scripted::addDir(dir);
            scripted::addFile(dir + "\\f.txt", 1);
            // The directory's DOS path below the root, with its backslash.
            if (dir.size() - 2 + 1 + extra <= kPathCapacity)
                ++entered;
        }
        EXPECT_EQ(runTail("f.txt /N"), 0);
        EXPECT_EQ(matchLines().size(), entered) << extra;
        for (const std::string &line : matchLines())
            EXPECT_LE(line.size() + extra, kPathCapacity) << extra;
        EXPECT_NE(scripted::transcript().find("1 directory beyond the path limit"), std::string::npos) << extra;
    }
}

} // namespace

namespace {

// --null writes paths for another program to open: a name whose host path
// would pass the limit, in the deepest directory entered, is left out and
// its directory told of, while the report for a person still shows it.
TEST(HostLimits, NullLeavesOutAPathTheHostCouldNotOpen) {
    HOST_LIMITS_ONLY();
    const std::string level(200, 'd');
    const std::string shortName = "a.txt", longName = std::string(100, 'n') + ".txt";
    for (bool forPrograms : {false, true}) {
        fresh();
        std::string dir = "C:";
        for (int i = 0; i < 20; ++i) {
            dir += "\\" + level;
            scripted::addDir(dir);
        }
        // 20 levels of 201 make a DOS path of 4,021 with its backslash: a host
        // that adds 40 to it leaves room for 34 more.
        scripted::setHostPathExtra(40);
        scripted::addFile(dir + "\\" + shortName, 1);
        scripted::addFile(dir + "\\" + longName, 2);
        std::vector<std::string> words = {"*.txt"};
        words.push_back(forPrograms ? "--null" : "/N");
        EXPECT_EQ(runWords(words), 0);
        std::string out = scripted::stdoutText();
        std::string deepest = dir.substr(2) + "\\";
        EXPECT_NE(out.find(deepest + shortName), std::string::npos) << forPrograms;
        EXPECT_EQ(out.find(deepest + longName) != std::string::npos, !forPrograms) << forPrograms;
        EXPECT_EQ(scripted::transcript().find("1 directory beyond the path limit") != std::string::npos, forPrograms);
    }
}

} // namespace
