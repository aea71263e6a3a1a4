// The Linux program's entry: the process, the console and the drive table
// are set up, the command line is checked, and the core's run begins.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "driver/driver.h"
#include "platform/posix/console.h"
#include "platform/posix/drives.h"
#include "platform/posix/process.h"

// A message of the backend before the core has started, and the end.
[[noreturn]] static void refuseToStart(const std::string &message) {
    consoleWrite(TextView{message.data(), static_cast<uint16_t>(message.size() < 255 ? message.size() : 255), false});
    consoleLineEnd();
    platformExit(1);
}

int main(int argc, char **argv) {
    processStart(argc, argv);
    consoleStart();
    char cwd[PATH_MAX];
    std::string problem;
    if (!drivesSetUp(getenv("VESKO_DRIVES"), getcwd(cwd, sizeof cwd), problem))
        refuseToStart(problem + ".");
    if (commandTailOf(argc, argv).size() > kTextCapacity)
        refuseToStart("The command line is too long: at most " + std::to_string(kTextCapacity) + " characters.");
    runMain();
}
