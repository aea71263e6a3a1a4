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

// What Windows users type for help, as the only argument: /? and --help
// show the usage screen on standard output; --version prints the version.
static std::wstring onlyArgument() {
    const std::wstring &tail = processCommandTail();
    size_t first = tail.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    size_t last = tail.find_last_not_of(L" \t");
    return tail.substr(first, last - first + 1);
}

static const char kVersionLine[] = "VESKO " VESKO_VERSION "\r\n"; // the version as the build hands it over

[[noreturn]] static void showVersion() {
    DWORD done = 0;
    bool written = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kVersionLine, sizeof kVersionLine - 1, &done, nullptr) &&
                   done == sizeof kVersionLine - 1;
    ExitProcess(written ? 0 : 1);
}

int main() {
    processKeepCommandTail();
    std::wstring only = onlyArgument();
    if (only == L"--version")
        showVersion();
    bool helpAsked = only == L"--help" || only == L"/?";
    processStart();
    if (helpAsked) {
        processNoteHelp();
        winConsoleToStandardOutput();
    } else {
        winConsoleStart();
    }
    // The core names every place by a drive letter.
    if (platformCurrentDrive() == 0)
        refuseToStart("The current directory has no drive letter: " + narrow(currentDirectory()) + ".");
    if (processCommandTailText().size() > kTextCapacity)
        refuseToStart("The command line is too long: at most " + std::to_string(kTextCapacity) + " characters.");
    runMain();
}
