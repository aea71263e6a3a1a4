// Preparing the file names and the header lines of the report.
#include <gtest/gtest.h>

#include "cmdline_tables.h"
#include "driver/prepare.h"
#include "machine.h"

using namespace testing_machine;

namespace {

// The first file name of a command line as the run prepares it.
const SearchSpec &preparedSpec(const std::string &typed) {
    // DOS hands the command tail over with the blank that followed the program name, so the typed
    // text gets one in front.
    scripted::setCommandTail(" " + typed);
    scripted::runRoutine([] {
        tokenizeFresh();
        prepareSpecs(specTable, false);
    });
    // The result refers into the shared specTable and is no copy, so a caller must read it before
    // starting another run.
    return specTable[0];
}

struct SpecCase {
    const char *typed;
    const char *dir;
    const char *pattern;
    const char *headerEnd;
};

TEST(SpecPreparation, ExamplesAndHeaderLines) {
    DOS_LIMITS_ONLY();
    // A bare name gets the directory "\" and the header end for all subdirectories, while a typed
    // drive or directory is named in the header instead. A missing name or extension becomes "*".
    // Names are cut to eight characters and extensions to three. The slash counts towards the
    // eight: "docs/LONGNAMES" leaves "docs/lon". Only the pattern is lowered; the directory keeps
    // its typed case.
    const SpecCase cases[] = {
        {"*.EXE", "\\", "*.exe", " in all subdirectories"},
        {"C:\\DOS\\*.COM", "C:\\DOS\\", "*.com", " in C:\\DOS\\"},
        {"README", "\\", "readme.*", " in all subdirectories"},
        {"*.", "\\", "*.*", " in all subdirectories"},
        {".EXE", "\\", "*.exe", " in all subdirectories"},
        {"LONGFILENAME.HTML", "\\", "longfile.htm", " in all subdirectories"},
        {"A.B.C", "\\", "a.b.c", " in all subdirectories"},
        {"C:\\DOS", "C:\\", "dos.*", " in C:\\"},
        {"D:", "D:\\", "*.*", " in D:\\"},
        {".", "\\", "*.*", " in all subdirectories"},
        {"tools\\Ed?t.c*", "tools\\", "ed?t.c*", " in tools\\"},
        // On DOS a slash is a character of the name, and the name is cut.
        {"src/*.c", "\\", "src/*.c", " in all subdirectories"},
        {"docs/LONGNAMES.TXT", "\\", "docs/lon.txt", " in all subdirectories"},
    };
    for (const auto &c : cases) {
        fresh();
        const SearchSpec &spec = preparedSpec(c.typed);
        EXPECT_EQ(std::string(spec.dir.text, spec.dir.length), c.dir) << c.typed;
        EXPECT_EQ(std::string(spec.pattern.text, spec.pattern.length), c.pattern) << c.typed;
        // The same text now goes through a whole run, which ties the prepared pattern to the
        // header line the report shows.
        runTail(c.typed);
        auto lines = reportLines(scripted::stdoutText());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("Searching for ") + c.pattern + c.headerEnd);
        EXPECT_EQ(lines[1], "");
    }
}

TEST(SpecPreparation, UpperCaseConvertsOnlyThePattern) {
    fresh();
    // The pattern is lower case unless /U is given, and the directory stays as typed either way.
    runTail("c:\\dos\\*.com readme /U");
    auto lines = reportLines(scripted::stdoutText());
    EXPECT_EQ(lines[0], "Searching for *.COM in c:\\dos\\");
    EXPECT_EQ(lines[1], "Searching for README.* in all subdirectories");
}

TEST(SpecPreparation, LongDirectoryIsCutTo67) {
    DOS_LIMITS_ONLY();
    fresh();
    std::string dir(70, 'D');
    const auto &d = preparedSpec("C:\\" + dir + "\\X.TXT").dir;
    EXPECT_EQ(d.length, 68);
    // The typed directory is 73 characters, "C:\" and 70 letters. The first 67 are kept, "C:\" and
    // 64 letters, and the closing backslash makes 68.
    EXPECT_EQ(std::string(d.text, d.length), ("C:\\" + dir).substr(0, 67) + "\\");
}

TEST(SearchHeaders, ScopesFiltersAndOrder) {
    struct Case {
        const char *tail;
        std::vector<std::string> head;
    } cases[] = {
        {"*.EXE C:\\DOS\\*.COM README",
         {"Searching for *.exe in all subdirectories", "Searching for *.com in C:\\DOS\\",
          "Searching for readme.* in all subdirectories", ""}},
        {"a b /Z /K",
         {"Searching for a.* in all subdirectories", "Searching for b.* in all subdirectories",
          "Searching for set archive bit", "Searching for compressed files", ""}},
        {"a /A", {"Searching for a.* on all hard drives", ""}},
        {"a /P", {"Searching for a.* in the PATH environment variable", ""}},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::setEnv("PATH", "C:\\NONE");
        runTail(c.tail);
        bool crlf = false;
        auto lines = reportLines(scripted::stdoutText(), &crlf);
        EXPECT_TRUE(crlf);
        // A shorter report must stop here, since the range built below would run past its end.
        ASSERT_GE(lines.size(), c.head.size()) << c.tail;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.head.size()), c.head) << c.tail;
    }
}

TEST(SearchHeaders, NoFileNameNoHeader) {
    fresh();
    // Without a file name even the filter lines are left out; the summary still follows and the
    // run ends with 0.
    EXPECT_EQ(runTail("/Z /K"), 0);
    EXPECT_EQ(scripted::stdoutText(), "\r\n0 file(s) found occupying 0 byte(s)\r\n");
}

} // namespace
