// The page pause and the abort key.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

void manyFiles(int count) {
    fresh();
    for (int i = 0; i < count; ++i)
        scripted::addFile("C:\\F" + std::to_string(1000 + i) + ".DAT", 1);
}

// How many match lines stood between the pauses, in order.
std::vector<int> pages(const std::string &t) {
    std::vector<int> out;
    int lines = 0;
    size_t at = 0;
    while (true) {
        size_t pause = t.find("Pause / Esc quits", at);
        size_t match = t.find(asShown(".DAT") + "\r\n", at);
        if (match != std::string::npos && (pause == std::string::npos || match < pause)) {
            ++lines;
            at = match + 4;
        } else if (pause != std::string::npos) {
            out.push_back(lines);
            lines = 0;
            at = pause + 1;
        } else {
            break;
        }
    }
    return out;
}

TEST(PagePause, PagesFollowTheScreenHeight) {
    const std::pair<uint16_t, int> cases[] = {{25, 23}, {43, 41}, {50, 48}, {30, 28}, {24, 22}};
    for (const auto &c : cases) {
        manyFiles(3 * c.second + 5);
        scripted::setScreenRows(c.first);
        scripted::setStdoutOnScreen(true);
        scripted::answerText("   ");
        EXPECT_EQ(runTail("F*.DAT /B /N"), 0) << c.first;
        EXPECT_EQ(pages(scripted::transcript()), std::vector<int>({c.second, c.second, c.second})) << c.first;
        EXPECT_EQ(scripted::keysLeft(), 0u);
        // The prompt was erased: it is not on the screen at the end.
        for (const auto &line : scripted::screenLines())
            EXPECT_EQ(line.find("Pause"), std::string::npos);
    }
}

TEST(PagePause, BottomRowAtTheFirstCallKeepsTheLimitOf50) {
    manyFiles(60);
    scripted::setStdoutOnScreen(true);
    std::string tail;
    for (int i = 0; i < 21; ++i)
        tail += " X" + std::to_string(i);
    tail += " F*.DAT /B /N";
    scripted::answerText(" ");
    EXPECT_EQ(runTail(tail), 0);
    EXPECT_EQ(pages(scripted::transcript()), std::vector<int>({49}));
    // Row 50 is off the screen: the cursor stays and the prompt stays visible.
    EXPECT_NE(scripted::transcript().find("<move 1,50>"), std::string::npos);
    auto lines = scripted::screenLines();
    bool promptVisible = false;
    for (const auto &line : lines)
        promptVisible |= line == "Pause / Esc quits";
    EXPECT_TRUE(promptVisible);
}

TEST(PagePause, ExtendedKeysAndEsc) {
    struct Case {
        std::vector<uint8_t> keys;
        int pauses;
        bool aborted;
    } cases[] = {
        {{0, 72, ' '}, 2, false},
        {{0, 27}, 1, true},
        {{27}, 1, true},
        {{'q', 27}, 2, true},
    };
    for (const auto &c : cases) {
        manyFiles(50);
        scripted::setStdoutOnScreen(true);
        scripted::answerKeys(c.keys);
        EXPECT_EQ(runTail("F*.DAT /B /N"), 0);
        const std::string &t = scripted::transcript();
        EXPECT_EQ(static_cast<int>(pages(t).size()), c.pauses);
        bool hasSummary = scripted::stdoutText().find("file(s) found") != std::string::npos;
        EXPECT_EQ(hasSummary, !c.aborted);
        if (c.aborted) {
            size_t abort = t.find("--- Search Aborted ---\n");
            ASSERT_NE(abort, std::string::npos);
            // The prompt's row is cleared first, and the report gets nothing.
            EXPECT_NE(t.rfind("<eol>", abort), std::string::npos);
            EXPECT_EQ(scripted::stdoutText().find("Aborted"), std::string::npos);
        }
        EXPECT_EQ(scripted::cursorShape(), 0x0607);
    }
}

TEST(PagePause, NeverWithoutAScreen) {
    manyFiles(60);
    scripted::setScreenRows(0);
    EXPECT_EQ(runTail("F*.DAT /B /N"), 0);
    EXPECT_TRUE(pages(scripted::transcript()).empty());
    EXPECT_TRUE(scripted::callsStarting("readkey").empty());
}

TEST(AbortKey, EscDuringTheSearchEndsTheRunAtTheNextPoll) {
    for (bool log : {false, true}) {
        manyFiles(5);
        scripted::pushKeys({27});
        EXPECT_EQ(runTail(log ? "F*.DAT /L /N" : "F*.DAT /N"), 0);
        const std::string report = log ? scripted::fileText("C:\\VESKO.LOG") : scripted::stdoutText();
        EXPECT_EQ(report.find("file(s) found"), std::string::npos);
        EXPECT_EQ(report.find("--- Search Aborted ---\r\n") != std::string::npos, log);
        // Written over the progress line, whose rest is cleared.
        EXPECT_NE(scripted::transcript().find("\r--- Search Aborted ---<eol>\n"), std::string::npos);
        // The first poll is the subdirectory pass's, after the first entry.
        auto c = scripted::calls();
        auto firstRead = std::find(c.begin(), c.end(), "readkey 27");
        ASSERT_NE(firstRead, c.end());
        EXPECT_EQ(std::count(c.begin(), firstRead, "findnext"), 0);
        EXPECT_EQ(scripted::cursorShape(), 0x0607);
    }
}

TEST(AbortKey, KeysTypedAheadAreConsumedOnePerPoll) {
    manyFiles(5);
    scripted::pushKeys({'a', 0, 59, 27});
    EXPECT_EQ(runTail("F*.DAT /N"), 0);
    auto reads = scripted::callsStarting("readkey");
    EXPECT_EQ(reads, std::vector<std::string>({"readkey 97", "readkey 0", "readkey 59", "readkey 27"}));
    // Three entries of the subdirectory pass were examined before Esc was read.
    auto c = scripted::calls();
    auto esc = std::find(c.begin(), c.end(), "readkey 27");
    EXPECT_EQ(std::count(c.begin(), esc, "findnext"), 3);
}

} // namespace

namespace {

// A directory deep enough that every full match line in it is wider than
// the 80 columns of the screen: each takes two rows.
const char kWideDir[] = "C:\\LONGNAME.ONE\\LONGNAME.TWO\\LONGNAME.SIX\\";

void wideFiles(int count) {
    fresh();
    scripted::addDir("C:\\LONGNAME.ONE");
    scripted::addDir("C:\\LONGNAME.ONE\\LONGNAME.TWO");
    scripted::addDir(std::string(kWideDir).substr(0, sizeof kWideDir - 2));
    for (int i = 0; i < count; ++i)
        scripted::addFile(kWideDir + std::string("F") + std::to_string(1000 + i) + ".DAT", 1);
}

// The report lines ending in `tail` between the pauses, in order.
std::vector<int> pagesOf(const std::string &t, const std::string &tail) {
    std::vector<int> out;
    int lines = 0;
    for (size_t at = 0;;) {
        size_t pause = t.find("Pause / Esc quits", at);
        size_t match = t.find(tail, at);
        if (match != std::string::npos && (pause == std::string::npos || match < pause)) {
            ++lines;
            at = match + tail.size();
        } else if (pause != std::string::npos) {
            out.push_back(lines);
            lines = 0;
            at = pause + 1;
        } else {
            return out;
        }
    }
}

} // namespace

TEST(PagePause, LinesWiderThanTheScreenCountTheirRows) {
    // Two rows a line: a page holds what fits above the prompt.
    const std::pair<uint16_t, int> cases[] = {{25, 11}, {43, 20}, {50, 24}};
    for (const auto &c : cases) {
        wideFiles(3 * c.second + 4);
        scripted::setScreenRows(c.first);
        scripted::setStdoutOnScreen(true);
        scripted::answerText("   ");
        EXPECT_EQ(runTail("C:\\LONGNAME.ONE\\F*.DAT /B"), 0) << c.first;
        auto lines = reportLines(scripted::stdoutText());
        ASSERT_GT(lines.size(), 3u);
        EXPECT_GT(lines[2].size(), 80u);
        EXPECT_LE(lines[2].size(), 160u);
        EXPECT_EQ(pagesOf(scripted::transcript(), asShown("\\LONGNAME.SIX\\") + "\r\n"),
                  std::vector<int>({c.second, c.second, c.second}))
            << c.first;
        EXPECT_EQ(scripted::keysLeft(), 0u);
        // Every prompt was erased where it stood.
        for (const auto &line : scripted::screenLines())
            EXPECT_EQ(line.find("Pause"), std::string::npos) << c.first;
    }
}

TEST(PagePause, RedirectedReportKeepsCountingLines) {
    // The report does not reach the screen: each match line is one count
    // (DOS pauses it; a host leaves the paging of a file to its reader).
    wideFiles(30);
    scripted::answerText(" ");
    EXPECT_EQ(runTail("C:\\LONGNAME.ONE\\F*.DAT /B"), 0);
    EXPECT_EQ(scripted::callsStarting("readkey").size(), kPauseOffScreen ? 1u : 0u);
    EXPECT_EQ(reportLines(scripted::stdoutText()).size(), 34u);
}

TEST(ProgressLine, NothingOfItStaysUnderTheNextOutput) {
    fresh();
    scripted::addDir("C:\\D");
    scripted::addFile("C:\\D\\A.TXT", 1);
    scripted::addDir("C:\\D\\SUBDIR_X");
    // The report on the screen: its line takes the progress line's place.
    scripted::setStdoutOnScreen(true);
    EXPECT_EQ(runTail("A.TXT /N"), 0);
    auto screen = scripted::screenLines();
    EXPECT_NE(std::find(screen.begin(), screen.end(), asShown("\\D\\A.TXT")), screen.end());
    for (const auto &line : screen)
        EXPECT_EQ(line.find(asShown("R_X")), std::string::npos) << line;
    // A question shorter than the progress line: the rest is cleared before
    // the wait.
    fresh();
    scripted::addDir("C:\\D");
    scripted::addFile("C:\\D\\A.TXT", 1);
    scripted::addDir("C:\\D\\SUBDIR_WITH_A_LONGER_NAME");
    scripted::addDir("C:\\D\\SUBDIR_WITH_A_LONGER_NAME\\AND_ANOTHER_LEVEL_BELOW_IT");
    scripted::answerText("N");
    EXPECT_EQ(runTail("A.TXT /CD"), 0);
    screen = scripted::screenLines();
    EXPECT_NE(std::find(screen.begin(), screen.end(), "CHANGE TO DIR (Y/N/Esc)?"), screen.end());
    for (const auto &line : screen)
        EXPECT_EQ(line.find(asShown("BELOW_IT")), std::string::npos) << line;
}

TEST(Stops, QuestionAndPromptAreShownAgainAfterAStop) {
    // A question: written again on the cursor's line, in its colours.
    fresh();
    scripted::addFile("C:\\A.TMP", 1);
    scripted::stopAtNextWait();
    scripted::answerText("N");
    EXPECT_EQ(runTail("A.TMP /D"), 0);
    EXPECT_NE(scripted::transcript().find("{15}DELETE {7}(Y/N/Esc)? \r<eol>{15}DELETE {7}(Y/N/Esc)? \n"),
              std::string::npos);
    EXPECT_EQ(scripted::callsStarting("readkey").size(), 2u);
    EXPECT_TRUE(scripted::exists("C:\\A.TMP"));
    // The pause: its prompt and line end again, then the key as usual.
    manyFiles(30);
    scripted::setStdoutOnScreen(true);
    scripted::stopAtNextWait();
    scripted::answerText(" ");
    EXPECT_EQ(runTail("F*.DAT /B /N"), 0);
    EXPECT_NE(scripted::transcript().find("Pause / Esc quits\n\r<eol>Pause / Esc quits\n"), std::string::npos);
    EXPECT_EQ(pages(scripted::transcript()), std::vector<int>({23, 0}));
    EXPECT_EQ(scripted::keysLeft(), 0u);
}
