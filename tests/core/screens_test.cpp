// What the screen shows around a run: the banner, the usage screen, the log
// file notice, and the cursor given back at every end.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

TEST(Banner, TitleVersionAndVariable) {
    // A null pointer leaves the variable unset. Only ASCII letters are raised: the byte E9 comes
    // through unchanged while the "t" between becomes "T".
    const std::pair<const char *, const char *> cases[] = {
        {nullptr, "{7}Env. Variable Not Set\n"},
        {"/a /l", "{7}Env. Variable = /A /L\n"},
        {"/n \xe9t\xe9", "{7}Env. Variable = /N \xe9T\xe9\n"},
    };
    for (const auto &c : cases) {
        fresh();
        if (c.first)
            scripted::setEnv("VESKO", c.first);
        runTail("");
        std::string expected = std::string("<cls>\n{14}VESKO  {15}Ver. 3.2\n") + c.second;
        // Only the start is compared, because the usage screen follows the banner when the tail is
        // empty.
        EXPECT_EQ(scripted::transcript().substr(0, expected.size()), expected);
    }
}

TEST(Banner, ShownEvenWhenTheVariableIsIgnored) {
    fresh();
    scripted::setEnv("VESKO", "/u");
    // /I drops the options of the variable, but the banner still shows its text in upper case.
    runTail("x /i");
    EXPECT_NE(scripted::transcript().find("Env. Variable = /U\n"), std::string::npos);
}

TEST(UsageScreen, ExactTextColoursAndExitCode) {
    // A tail of nothing but blanks and tabs counts as no argument.
    for (const char *tail : {"", " ", "\t \t"}) {
        fresh();
        scripted::setEnv("VESKO", "/L");
        scripted::setCommandTail(tail);
        EXPECT_EQ(scripted::run(), 0);
        const std::string usage =
            "\n"
            "{15}Command Syntax:{7}\n"
            "VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]\n"
            "\n"
            "{15}Options:{7}\n"
            "\n"
            "/A   :  Search all hard drives         /K   :  Check for Compressed Files   \n"
            "/B   :  Page Break                     /L   :  Output to VESKO.LOG File     \n"
            "/C1     Change to Dir of 1st Match     /N   :  Write Filenames & Paths Only \n"
            "/CD  :  Change to Dir of Found File    /P   :  Search Path Environment      \n"
            "/D   :  Delete Files With Prompt       \n"
            "/DY  :  Delete Files Without Prompt    /U   :  Uppercase Display            \n"
            "/F   :  Include Directories            /Z   :  Search for Set Archive Bit   \n"
            "/I   :  Ignore Environment Variable  \n"
            "\n"
            "\n";
        const std::string &t = scripted::transcript();
        // The subtraction below is unsigned and would wrap round if the transcript were shorter
        // than the usage text.
        ASSERT_GE(t.size(), usage.size());
        // Comparing the end of the transcript also proves that nothing is written after the usage
        // screen.
        EXPECT_EQ(t.substr(t.size() - usage.size()), usage);
        // The log option of the variable was read but no report was opened.
        EXPECT_TRUE(scripted::callsStarting("create").empty());
        EXPECT_EQ(scripted::stdoutText(), "");
        EXPECT_EQ(scripted::cursorShape(), 0x0607);
    }
}

TEST(UsageScreen, OptionsAloneAreAnArgument) {
    fresh();
    // An option without a file name is enough to avoid the usage screen, and the run ends with 0.
    EXPECT_EQ(runTail("/A"), 0);
    EXPECT_EQ(scripted::transcript().find("Command Syntax"), std::string::npos);
}

TEST(CursorShape, HiddenDuringTheRunAndGivenBack) {
    fresh();
    runTail("*.txt");
    auto shapes = scripted::callsStarting("shape");
    // Exactly two calls are allowed, one that hides the cursor and one that restores it. The
    // script records shapes in decimal, so 0x0607 appears as 1543.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], "shape " + std::to_string(0x2807));
    EXPECT_EQ(shapes[1], "shape " + std::to_string(0x0607));
}

TEST(LogFile, NoticeOnTheScreenAndTheReportInTheFile) {
    fresh();
    scripted::addDir("C:\\WORK");
    // The log is named without a directory, so it lands in the current one, here C:\WORK.
    scripted::setCurrentDir('C', "\\WORK");
    EXPECT_EQ(runTail("*.TXT /L"), 0);
    EXPECT_NE(scripted::transcript().find("\nSending output to {15}VESKO.LOG\n{7}"), std::string::npos);
    EXPECT_EQ(scripted::stdoutText(), "");
    // The first line end closes the header, the second is the empty line below it, and the third
    // is the empty line before the summary.
    EXPECT_EQ(scripted::fileText("C:\\WORK\\VESKO.LOG"),
              "Searching for *.txt in all subdirectories\r\n\r\n\r\n0 file(s) found occupying 0 byte(s)\r\n");
}

TEST(LogFile, ReplacedNotAppended) {
    fresh();
    scripted::addFile("C:\\VESKO.LOG", 5, kAttrArchive, 0, "old\r\n");
    runTail("/L");
    // The old content must be gone entirely, and without a file name the new report holds just the
    // empty line and the summary.
    EXPECT_EQ(scripted::fileText("C:\\VESKO.LOG"), "\r\n0 file(s) found occupying 0 byte(s)\r\n");
}

TEST(IoFailure, CreatingTheLogFails) {
    fresh();
    scripted::failCall("create", 5);
    // The error code of the failed call becomes the exit code, and the message shows it padded to
    // three digits.
    EXPECT_EQ(runTail("x /L"), 5);
    EXPECT_EQ(scripted::stdoutText(), "Runtime error 005 at creating VESKO.LOG.\r\n");
    // The notice is written before the file is created, so it appears even when creating fails.
    EXPECT_NE(scripted::transcript().find("Sending output to"), std::string::npos);
    EXPECT_EQ(scripted::cursorShape(), 0x0607);
}

TEST(IoFailure, WritingTheReportFails) {
    fresh();
    scripted::failCall("write", 39);
    EXPECT_EQ(runTail("x /L"), 39);
    // The report was meant for the log, but the failure message goes to standard output, which
    // otherwise stays empty with /L.
    EXPECT_EQ(scripted::stdoutText(), "Runtime error 039 at writing VESKO.LOG.\r\n");
    // The person at the screen sees it too, since standard output is elsewhere.
    EXPECT_NE(scripted::transcript().find("Runtime error 039 at writing VESKO.LOG."), std::string::npos);
}

} // namespace
