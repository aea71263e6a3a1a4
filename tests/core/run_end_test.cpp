// The one end of a run: also an end the host asks for (a signal, the
// reader of standard output gone) goes through it, and a run after another
// in the same process sees nothing of the first.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/run.h"
#include "machine.h"

using namespace testing_machine;

namespace {

void fiveFiles() {
    fresh();
    for (const char *name : {"C:\\F1.TXT", "C:\\F2.TXT", "C:\\F3.TXT", "C:\\F4.TXT", "C:\\F5.TXT"})
        scripted::addFile(name, 10);
}

size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Met in a write of the report, in a write to the console, at a find next
// of the walk: the run ends at once with the host's code, without a failure
// message, the cursor given back, the exit routine entered once.
TEST(EndAsked, EndsTheRunWithTheHostsCodeThroughTheExitRoutine) {
    struct Case {
        const char *operation;
        int after;
        uint8_t code;
    } cases[] = {{"write", 0, 141}, {"console", 3, 129}, {"find", 1, 130}};
    for (const Case &c : cases) {
        fiveFiles();
        scripted::endAskedAt(c.operation, c.code, c.after);
        EXPECT_EQ(runTail("F*.TXT"), c.code) << c.operation;
        EXPECT_EQ(scripted::stdoutText().find("Runtime error"), std::string::npos) << c.operation;
        EXPECT_EQ(scripted::transcript().find("Runtime error"), std::string::npos) << c.operation;
        EXPECT_EQ(scripted::stdoutText().find("file(s) found"), std::string::npos) << c.operation;
        EXPECT_EQ(scripted::callsStarting("exit"), std::vector<std::string>{"exit " + std::to_string(c.code)});
        EXPECT_EQ(scripted::cursorShape(), 0x0607) << c.operation;
    }
}

// The walk checks after every find: the entry that came with the end is
// never listed, the ones before it are (the exit routine writes what the
// report holds). The five find nexts of the pass for subdirectories come
// first, then the second of the pass for matches gives F3.TXT and the end.
TEST(EndAsked, AtAFindNoEntryAfterItIsListed) {
    fiveFiles();
    scripted::endAskedAt("find", 130, 6);
    EXPECT_EQ(runTail("F*.TXT /N"), 130);
    std::string report = scripted::stdoutText();
    EXPECT_NE(report.find(asShown("F2.TXT")), std::string::npos);
    EXPECT_EQ(report.find(asShown("F3.TXT")), std::string::npos);
    EXPECT_EQ(scripted::callsStarting("findnext").size(), 7u);
}

// The second run of the process, after a first that ended inside a
// question (no key to answer it) with a progress line and a line kept for a
// repaint, shows, calls and keeps exactly what it does as the only run.
TEST(RunRecord, ASecondRunSeesNothingOfTheFirst) {
    auto second = [] {
        fiveFiles();
        scripted::addDir("C:\\SUB");
        scripted::addFile("C:\\SUB\\F6.TXT", 10);
        scripted::stopAtNextWait();
        scripted::answerText("NNNNNN");
        return runTail("F*.TXT /CD /U");
    };
    int aloneCode = second();
    std::string aloneScreen = scripted::transcript();
    std::vector<std::string> aloneCalls = scripted::calls();
    std::vector<uint8_t> aloneRecord(sizeof(::Run));
    std::memcpy(aloneRecord.data(), &lastRun(), sizeof(::Run));
    EXPECT_EQ(count(aloneScreen, "CHANGE TO DIR "), 7u); // six questions, one shown again after the stop

    fiveFiles();
    scripted::setEnv("VESKO", "/B");
    EXPECT_EQ(runTail("/usr/x/y.h"), 1); // the invalid option with its kept tail
    fiveFiles();
    EXPECT_EQ(runTail("F*.TXT /CD"), 30); // nobody answers the question
    EXPECT_NE(scripted::transcript().find("CHANGE TO DIR "), std::string::npos);

    EXPECT_EQ(second(), aloneCode);
    EXPECT_EQ(scripted::transcript(), aloneScreen);
    EXPECT_EQ(scripted::calls(), aloneCalls);
    EXPECT_EQ(std::memcmp(aloneRecord.data(), &lastRun(), sizeof(::Run)), 0);
}

} // namespace
