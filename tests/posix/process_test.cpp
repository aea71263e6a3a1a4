// The backend answers an end of the run it meets and never ends the run
// itself: a signal to end it, or the reader of standard output gone, makes
// the next write give kIoEndAsked, and the core takes the code once.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/process.h"

namespace {

// The backend's handlers, as the program's start-up installs them; put back
// to the defaults after the test.
struct Handlers {
    Handlers() {
        static char name[] = "vesko";
        static char *argv[] = {name, nullptr};
        processStart(1, argv);
    }
    ~Handlers() {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE})
            signal(sig, SIG_DFL);
    }
};

TEST(EndAsked, ASignalToEndMakesTheNextWriteAskForIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Handlers handlers;
        ASSERT_EQ(raise(sig), 0);
        EXPECT_EQ(platformWrite(platformStderr(), "", 0), kIoEndAsked) << sig;
        EXPECT_EQ(platformWrite(platformStderr(), "", 0), kIoEndAsked) << sig; // until the core takes it
        EXPECT_EQ(platformEndAsked(), 128 + sig);
        EXPECT_EQ(platformEndAsked(), 0) << sig; // taken once
        EXPECT_EQ(platformWrite(platformStderr(), "", 0), kIoOk) << sig; // the exit routine's writes go on
    }
}

TEST(EndAsked, TheReaderOfStandardOutputGoneAsksForTheEndWith141) {
    Handlers handlers;
    EXPECT_EQ(platformEndAsked(), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    int saved = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    IoStatus first = platformWrite(platformStdout(), "x\r\n", 3);
    IoStatus untaken = platformWrite(platformStdout(), "y\r\n", 3);
    uint8_t code = platformEndAsked();
    IoStatus later = platformWrite(platformStdout(), "z\r\n", 3);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(first, kIoEndAsked);
    EXPECT_EQ(untaken, kIoEndAsked); // until the core takes it
    EXPECT_EQ(code, 141);
    EXPECT_EQ(later, kIoOk); // what the exit routine still writes there is dropped
    EXPECT_EQ(platformEndAsked(), 0);
}

} // namespace
