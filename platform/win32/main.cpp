// The Windows program's entry: the process and the console are set up, the
// command line is checked, and the core's run begins.
#include "platform/win32/console.h"
#include "platform/win32/drives.h"
#include "platform/win32/process.h"
#include "platform/win32/wtext.h"

#include "platform/platform.h"

[[noreturn]] static void refuseToStart(const std::string &message) {
    consoleWrite(viewOf(message));
    consoleLineEnd();
    platformExit(1);
}

int main() {
    processStart();
    winConsoleStart();
    // The core names every place by a drive letter.
    if (platformCurrentDrive() == 0)
        refuseToStart("The current directory has no drive letter: " + narrow(currentDirectory()) + ".");
    if (narrow(commandTail()).size() > kTextCapacity)
        refuseToStart("The command line is too long: at most " + std::to_string(kTextCapacity) + " characters.");
    runMain();
}
