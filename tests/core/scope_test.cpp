// The all-drives and PATH scopes.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

TEST(Scopes, AllDrivesWalksEachExistingDriveFromCInOrder) {
    fresh();
    // Drive A exists and holds a match, yet must stay out of both the searches and the report,
    // because the walk starts at C.
    scripted::addDrive('A');
    scripted::addDrive('D');
    scripted::addFile("A:\\X.TXT", 1);
    scripted::addFile("C:\\X.TXT", 1);
    scripted::addFile("D:\\X.TXT", 1);
    EXPECT_EQ(runTail("X.TXT Y.TXT /A /N"), 0);
    auto finds = scripted::callsStarting("findfirst");
    // One name is taken through all the drives before the next name begins. On each drive the
    // "*.*" search for subdirectories precedes the one for the name itself.
    std::vector<std::string> expected = {"findfirst C:\\*.*", "findfirst C:\\" + asSearched("X.TXT"),
                                         "findfirst D:\\*.*", "findfirst D:\\" + asSearched("X.TXT"),
                                         "findfirst C:\\*.*", "findfirst C:\\" + asSearched("Y.TXT"),
                                         "findfirst D:\\*.*", "findfirst D:\\" + asSearched("Y.TXT")};
    EXPECT_EQ(finds, expected);
    auto queries = scripted::callsStarting("free ");
    // Drives are numbered from A as 1, so C to Z are 3 to 26. That makes 24 queries for each of
    // the two names, and index 23 is the last of the first round.
    ASSERT_EQ(queries.size(), 48u); // 3 to 26, twice
    EXPECT_EQ(queries.front(), "free 3");
    EXPECT_EQ(queries[23], "free 26");
    auto lines = reportLines(scripted::stdoutText());
    EXPECT_EQ(lines[0], "Searching for x.txt on all hard drives");
    // Two header lines and the empty line take indexes 0 to 2, so the matches start at 3.
    EXPECT_EQ(lines[3], "c:\\" + asShown("X.TXT"));
    EXPECT_EQ(lines[4], "d:\\" + asShown("X.TXT"));
}

TEST(Scopes, PathItemsInOrderWithoutSubdirectories) {
    fresh();
    scripted::addDir("C:\\DOS");
    scripted::addDir("C:\\DOS\\SUB");
    scripted::addDir("C:\\BIN");
    scripted::addFile("C:\\DOS\\EDIT.COM", 5);
    // This copy lies below a PATH item and must not be found: the total would be 26 bytes instead
    // of 5 + 7 + 9 = 21.
    scripted::addFile("C:\\DOS\\SUB\\EDIT.COM", 5);
    scripted::addFile("C:\\BIN\\EDIT.COM", 7);
    scripted::addFile("C:\\EDIT.COM", 9);
    // The empty items, between the two semicolons and after the last one, cause no search. "C:\"
    // already ends in a backslash and gets no second one.
    scripted::setEnv("PATH", "C:\\DOS;;C:\\BIN;C:\\;");
    EXPECT_EQ(runTail("EDIT.COM /P /N"), 0);
    auto finds = scripted::callsStarting("findfirst");
    // No "*.*" search appears here, since the PATH scope never looks for subdirectories.
    std::vector<std::string> expected = {"findfirst C:\\DOS\\" + asSearched("EDIT.COM"),
                                         "findfirst C:\\BIN\\" + asSearched("EDIT.COM"),
                                         "findfirst C:\\" + asSearched("EDIT.COM")};
    EXPECT_EQ(finds, expected);
    auto lines = reportLines(scripted::stdoutText());
    std::vector<std::string> report = {"Searching for edit.com in the PATH environment variable", "",
                                       "c:\\" + asShown("DOS\\EDIT.COM"), "c:\\" + asShown("BIN\\EDIT.COM"),
                                       "c:\\" + asShown("EDIT.COM"), "",
                                       "3 file(s) found occupying 21 byte(s)"};
    EXPECT_EQ(lines, report);
}

TEST(Scopes, PathNotSet) {
    for (bool log : {false, true}) {
        fresh();
        EXPECT_EQ(runTail(log ? "A.B /P /L" : "A.B /P"), 0);
        // The notice goes to the screen only. The report, on standard output or in the log, stops
        // after its header and the empty line, without a summary.
        EXPECT_NE(scripted::transcript().find("\nPATH environment variable not set!\n"), std::string::npos);
        std::string report = log ? scripted::fileText("C:\\VESKO.LOG") : scripted::stdoutText();
        EXPECT_EQ(report, "Searching for a.b in the PATH environment variable\r\n\r\n");
    }
}

TEST(Scopes, PathDotsAreListedOnlyWithIncludeDirs) {
    const std::string bin = "c:\\" + asShown("BIN\\");
    // With /F the entries "." and ".." count as found but add no bytes, so three entries still
    // occupy the 4 bytes of A.TXT.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"*.* /P /N /F",
         {"Searching for *.* in the PATH environment variable", "", bin + ".", bin + "..", bin + asShown("A.TXT"),
          "", "3 file(s) found occupying 4 byte(s)"}},
        {"*.* /P /N",
         {"Searching for *.* in the PATH environment variable", "", bin + asShown("A.TXT"), "",
          "1 file(s) found occupying 4 byte(s)"}},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::addDir("C:\\BIN");
        scripted::addFile("C:\\BIN\\A.TXT", 4);
        scripted::setEnv("PATH", "C:\\BIN");
        EXPECT_EQ(runTail(c.first), 0);
        EXPECT_EQ(reportLines(scripted::stdoutText()), c.second) << c.first;
    }
}

TEST(Scopes, EscDuringAPathSearchThatFindsNothingEndsTheRun) {
    // The scanners poll once behind each find first, found or not: with
    // no entry at all, that poll is the only one.
    for (const char *tail : {"NONE.XYZ /P /L", "NONE.XYZ /P /L /DY"}) {
        fresh();
        scripted::addDir("C:\\BIN");
        scripted::addDir("C:\\DOS");
        scripted::setEnv("PATH", "C:\\BIN;C:\\DOS");
        // Esc is already waiting when the run starts, so the poll behind the first find first
        // takes it and C:\DOS is never searched.
        scripted::pushKeys({27});
        // An aborted search still ends with exit code 0; only the closing line tells it from a
        // complete one.
        EXPECT_EQ(runTail(tail), 0) << tail;
        EXPECT_EQ(scripted::callsStarting("findfirst"), std::vector<std::string>({"findfirst C:\\BIN\\" + asSearched("NONE.XYZ")}))
            << tail;
        auto lines = reportLines(scripted::fileText("C:\\VESKO.LOG"));
        // Taking the last line of an empty list would be undefined, so an empty log has to end the
        // test first.
        ASSERT_FALSE(lines.empty()) << tail;
        EXPECT_EQ(lines.back(), "--- Search Aborted ---") << tail;
        EXPECT_NE(scripted::transcript().find("--- Search Aborted ---"), std::string::npos) << tail;
    }
}

TEST(Scopes, AllDrivesAreSearchedApartAndOnlyThen) {
    for (const char *options : {"X.TXT /A", "X.TXT"}) {
        fresh();
        runTail(options);
        // Both kinds of call are kept in one list, so the comparison also proves that the switch
        // comes on before the first search and goes off after the last.
        std::vector<std::string> apart;
        for (const std::string &call : scripted::calls())
            if (call.rfind("drivesapart", 0) == 0 || call.rfind("findfirst", 0) == 0)
                apart.push_back(call);
        std::vector<std::string> all = {"drivesapart on", "findfirst C:\\*.*", "findfirst C:\\" + asSearched("X.TXT"),
                                        "drivesapart off"};
        // Without /A the searches carry no drive letter and the switch is not touched at all.
        std::vector<std::string> plain = {"findfirst \\*.*", "findfirst \\" + asSearched("X.TXT")};
        EXPECT_EQ(apart, std::string(options).find("/A") != std::string::npos ? all : plain) << options;
    }
}

} // namespace
