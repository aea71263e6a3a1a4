// What the searches passed over: one Console line after the summary, with
// each kind counted once and named in the singular or the plural.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

// The Console line that begins with "Not searched: ", as written.
std::string skippedLine() {
    const std::string &t = scripted::transcript();
    size_t at = t.find("Not searched: ");
    // A missing line gives an empty string. If no line end follows, the count becomes very large
    // and substr stops at the end of the text.
    return at == std::string::npos ? "" : t.substr(at, t.find('\n', at) - at);
}

TEST(Skipped, OneLineAfterTheSummaryListingTheKindsMet) {
    struct Case {
        uint32_t unreadable, tooLong, backslash, loops;
        const char *line;
    };
    const Case cases[] = {
        {1, 0, 0, 0, "Not searched: 1 unreadable directory"},
        {3, 0, 1, 0, "Not searched: 3 unreadable directories, 1 name holding a backslash"},
        {0, 2, 0, 0, "Not searched: 2 directories beyond the path limit"},
        {1, 1, 2, 0, "Not searched: 1 unreadable directory, 1 directory beyond the path limit, "
                     "2 names holding a backslash"},
        {0, 0, 1234, 0, "Not searched: 1,234 names holding a backslash"},
        {0, 0, 0, 1, "Not searched: 1 directory loop"},
        {2, 0, 0, 3, "Not searched: 2 unreadable directories, 3 directory loops"},
    };
    for (const Case &c : cases) {
        fresh();
        scripted::addFile("C:\\A.TXT", 5);
        scripted::addSkipped(kSkipUnreadable, c.unreadable);
        scripted::addSkipped(kSkipTooLong, c.tooLong);
        scripted::addSkipped(kSkipBackslash, c.backslash);
        scripted::addSkipped(kSkipLoop, c.loops);
        scripted::setStdoutOnScreen(true);
        EXPECT_EQ(runTail("*.TXT /N"), 0);
        EXPECT_EQ(skippedLine(), c.line);
        // The Console line follows the summary; the report is unchanged.
        const std::string &t = scripted::transcript();
        EXPECT_LT(t.find("1 file(s) found occupying 5 byte(s)"), t.find("Not searched: "));
        // Names as DOS shows them, or as the host spells them.
        EXPECT_EQ(scripted::stdoutText(), std::string("Searching for *.txt in all subdirectories\r\n\r\n") +
                                              (kLongNames ? "\\A.TXT" : "\\a.txt") +
                                              "\r\n\r\n1 file(s) found occupying 5 byte(s)\r\n");
    }
}

TEST(Skipped, NothingPassedOverShowsNoLine) {
    fresh();
    scripted::addDir("C:\\SUB");
    scripted::addFile("C:\\SUB\\A.TXT", 5);
    EXPECT_EQ(runTail("*.TXT"), 0);
    EXPECT_EQ(scripted::transcript().find("Not searched"), std::string::npos);
}

TEST(Skipped, AnUnreadableDirectoryCountsOnceHoweverOftenItIsMet) {
    fresh();
    scripted::addDir("C:\\LOCKED");
    scripted::addDir("C:\\LOCKED\\DEEP");
    scripted::addFile("C:\\LOCKED\\DEEP\\A.TXT", 1);
    scripted::addDir("C:\\SHUT");
    scripted::setUnreadable("C:\\LOCKED");
    scripted::setUnreadable("C:\\SHUT");
    // Two file names: each directory is searched four times.
    EXPECT_EQ(runTail("*.TXT *.DOC /N"), 0);
    // Two names at two passes each make 4 searches. The prefix would also match searches in DEEP,
    // so the exact count shows that nothing below LOCKED was entered.
    EXPECT_EQ(scripted::callsStarting("findfirst \\LOCKED\\").size(), 4u);
    // LOCKED and SHUT count as 2, however many searches failed in them.
    EXPECT_NE(scripted::transcript().find("Not searched: 2 unreadable directories\n"), std::string::npos);
    EXPECT_NE(scripted::stdoutText().find("0 file(s) found occupying 0 byte(s)"), std::string::npos);
}

TEST(Skipped, ADirectoryBeyondThePathLimitIsCountedOncePerDirectory) {
    DOS_LIMITS_ONLY();
    // Levels of 9 characters: the ninth would need 82 of the 79 a path holds.
    fresh();
    std::string dir = "C:";
    for (int i = 0; i < 9; ++i) {
        dir += "\\DIRECTRY";
        scripted::addDir(dir);
    }
    scripted::addDir(dir.substr(0, dir.size() - 9) + "\\OTHERDIR");
    EXPECT_EQ(runTail("F.TXT G.TXT /N"), 0);
    EXPECT_NE(scripted::transcript().find("Not searched: 2 directories beyond the path limit\n"),
              std::string::npos);
}

TEST(Skipped, ARunEndedByEscShowsNoLine) {
    fresh();
    scripted::addFile("C:\\A.TXT", 5);
    scripted::addSkipped(kSkipUnreadable, 1);
    // The key is waiting before the run starts, so the search is aborted although one skipped
    // directory has already been noted.
    scripted::pushKeys({27});
    EXPECT_EQ(runTail("*.TXT"), 0);
    EXPECT_EQ(scripted::transcript().find("Not searched"), std::string::npos);
}

} // namespace

// DOS says nothing of a typed directory or drive that is not there: the run
// ends as an empty search does, and the platform is not even asked. Where
// names are long the run says so after the summary, with the same report.
TEST(Skipped, ANameLeadingNowhereIsNotToldUnderDos) {
    for (const char *tail : {"\\NOPE\\*.TXT", "Q:\\*.TXT", "\\NOPE\\*.TXT /DY"}) {
        fresh();
        scripted::addFile("C:\\A.TXT", 5);
        EXPECT_EQ(runTail(tail), 0) << tail;
        EXPECT_EQ(scripted::transcript().find("Not searched") != std::string::npos, kLongNames) << tail;
        EXPECT_EQ(scripted::callsStarting("lookup").empty(), !kLongNames) << tail;
        EXPECT_NE(scripted::stdoutText().find("\r\n\r\n0 file(s) "), std::string::npos) << tail;
        EXPECT_TRUE(scripted::exists("C:\\A.TXT"));
    }
}
