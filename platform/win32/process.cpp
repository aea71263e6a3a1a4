// The command tail, the environment, the end of the process, and Ctrl-C.
// The system runs the console control handler on a thread of its own; the
// handler only notes the event and wakes a waiting key read, and the run
// ends at its next platform call, through the core's exit routine, so the
// report is flushed and the console put back.
#include "platform/win32/process.h"

#include <string.h>

#include "platform/endask.h"
#include "platform/platform.h"
#include "platform/win32/codepage.h"
#include "platform/win32/console.h"
#include "platform/win32/drives.h"
#include "platform/win32/wtext.h"

static volatile LONG pendingCode;
static HANDLE wakeEvent;

// The command line after the program's name, from its blank on: read once,
// at the start, and every later request is served from this copy (empty
// once help was asked for: the core then shows its usage screen).
static std::wstring commandTail;
static std::string commandTailText; // the same, as the core's text
static bool helpAsked;

static const wchar_t *afterProgramName(const wchar_t *line) {
    // The name ends at its closing quote, or at the first blank.
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t')
            ++line;
    }
    return line;
}

void processKeepCommandTail() {
    commandTail = afterProgramName(GetCommandLineW());
    commandTailText = narrow(commandTail);
}

const std::wstring &processCommandTail() { return commandTail; }

const std::string &processCommandTailText() { return commandTailText; }

void processNoteHelp() {
    helpAsked = true;
    commandTail.clear();
    commandTailText.clear();
}

// What /? and --help add to the usage screen on Windows.
static const char *const kHelpLines[] = {
    "As the only argument: /? or --help (this text) and --version (VESKO " VESKO_VERSION ").",
    "",
    "A name without a directory searches the whole current drive from its root;",
    ".\\*.txt searches below the current directory. Quote a name with a blank.",
    "",
    "--null  :  Only the paths of the matches, for a program to read, each ended",
    "           by a NUL character; no header and no summary. Questions and",
    "           pauses are refused with it (/B, /CD, /D, /DY; /L). In PowerShell:",
    "           (vesko.exe --null *.tmp | Out-String) -split \"`0\" -ne ''",
    "",
    "Pipes: the report can be piped or redirected (vesko *.c | more); the",
    "banner, the questions and the pause stay on the console.",
    nullptr,
};

const char *const *platformHelpLines() { return helpAsked ? kHelpLines : nullptr; }

const char *platformHelpCommand() { return "vesko /?"; }


void platformCommandTail(Text &tail) { tail.assign(viewOf(commandTailText)); }

// As cmd and the programs it starts read a command line: a double quote
// opens or closes a group in which blanks belong to the word, and is
// removed; a backslash is an ordinary character (a DOS path ends in one).
bool platformCommandWords(Text &words) {
    std::wstring text;
    bool quoted = false, inWord = false;
    for (wchar_t c : commandTail) {
        if (c == L'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == L' ' && !quoted) {
            if (inWord)
                text += L'\0';
            inWord = false;
        } else {
            text += c;
            inWord = true;
        }
    }
    if (inWord)
        text += L'\0';
    words.assign(viewOf(narrow(text)));
    return true;
}

void platformGetEnv(const char *name, Text &value) {
    value.clear();
    std::wstring wname = widen(name, strlen(name));
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0)
        return;
    std::wstring text(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), &text[0], n);
    text.resize(n);
    // Windows lets a PATH item stand in quotes (for its ';'); a quote is in
    // no file name, so the items reach the core without them.
    if (strcmp(name, "PATH") == 0) {
        std::wstring unquoted;
        for (wchar_t c : text)
            if (c != L'"')
                unquoted += c;
        text = pathListOnce(unquoted);
    }
    value.assign(viewOf(narrow(text)));
}

[[noreturn]] void platformExit(uint8_t code) {
    noteReportSubstitutions();
    winConsoleFinish();
    ExitProcess(code);
}

// The codes the Linux build ends with for the matching signals: SIGINT
// for Ctrl-C and Ctrl-Break, SIGHUP for a console closed or a session that
// ends.
static BOOL WINAPI onControl(DWORD event) {
    LONG code = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129;
    if (InterlockedCompareExchange(&pendingCode, code, 0) != 0) {
        // A second one before the run could end the first way: the run is
        // stuck, so the console is put right here and the process ends.
        winEmergencyRestore();
        ExitProcess(static_cast<UINT>(code));
    }
    SetEvent(wakeEvent);
    if (code == 129) {
        // The system ends the process once this returns: give the run the
        // time to end itself.
        Sleep(4000);
    }
    return TRUE;
}

void processStart() {
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
}

HANDLE signalWakeEvent() { return wakeEvent; }

static bool signalTaken; // the event is taken once: the exit routine's own calls go on

bool takePendingSignal() {
    LONG code = pendingCode;
    if (code != 0 && !signalTaken) {
        signalTaken = true;
        winNoteEndBySignal();
        askEnd(static_cast<uint8_t>(code));
    }
    return endIsAsked();
}

uint8_t platformEndAsked() {
    takePendingSignal();
    return takeEndAsked();
}
