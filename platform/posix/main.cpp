// The Linux program's entry: the process, the console and the drive table
// are set up, the command line is checked, and the core's run begins.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal/console.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/process.h"

// A message of the backend before the core has started, and the end.
[[noreturn]] static void refuseToStart(const std::string &message) {
    consoleWrite(TextView{message.data(), static_cast<uint16_t>(message.size() < 255 ? message.size() : 255), false});
    consoleLineEnd();
    platformExit(1);
}

// What Linux users and packaging tools ask of every command, as the only
// argument: --help is the usage screen the program shows without
// arguments, --version its name and version on standard output. Every
// other word beginning with "-" stays a DOS option.
static bool onlyArgument(int argc, char **argv, const char *word) { return argc == 2 && strcmp(argv[1], word) == 0; }

[[noreturn]] static void showVersion() {
    bool written = fputs("VESKO " VESKO_VERSION "\n", stdout) >= 0;
    exit(fclose(stdout) == 0 && written ? 0 : 1);
}

int main(int argc, char **argv) {
    if (onlyArgument(argc, argv, "--version"))
        showVersion();
    bool helpAsked = onlyArgument(argc, argv, "--help");
    if (helpAsked) {
        argc = 1;
        processNoteHelp();
    }
    processStart(argc, argv);
    // Help goes where users look for it: on standard output, as plain text,
    // with the screen left as it is.
    if (helpAsked)
        ttyToStandardOutput();
    else
        ttyStart();
    char cwd[PATH_MAX];
    std::string problem;
    DriveMap map;
    if (!parseDriveMap(getenv("VESKO_DRIVES"), map, problem) || !drivesSetUp(map, getcwd(cwd, sizeof cwd), problem) ||
        !drivesChecked(map, problem))
        refuseToStart(problem + ".");
    if (processCommandTail().size() > kTextCapacity)
        refuseToStart("The command line is too long: at most " + std::to_string(kTextCapacity) + " characters.");
    runMain();
}
