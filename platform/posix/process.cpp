// The command tail, the environment, the signals and the end of the
// process. Signal handlers only note the signal (and wake a waiting key
// read); the next platform call that looks gives kIoEndAsked, and the core
// ends the run through its exit routine, so the report is flushed and the
// terminal restored.
#include "platform/posix/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/endask.h"
#include "platform/platform.h"
#include "platform/posix/terminal/console.h"
#include "platform/posix/files/drives.h"
#include "platform/posix/walk/walkahead.h"
#include "platform/posix/textview.h"

static int argCount;
static char **args;
static std::string commandTail; // as DOS builds it, once
static volatile sig_atomic_t pendingSignal;
static int wakePipe[2] = {-1, -1};

const std::string &processCommandTail() { return commandTail; }

void platformCommandTail(Text &tail) {
    tail.assign(textViewOf(commandTail));
}

bool platformCommandWords(Text &words) {
    std::string text;
    for (int i = 1; i < argCount; ++i) {
        text += args[i];
        text += '\0';
    }
    words.assign(textViewOf(text));
    return true;
}

// PATH is the one variable that names host directories: the core gets it
// in DOS form, through the drive table (see dosSearchPathOf). Its items are
// host paths whatever they hold: a ';' or a backslash is a character of a
// name there.
void platformGetEnv(const char *name, Text &value) {
    const char *text = getenv(name);
    value.clear();
    if (text == nullptr)
        return;
    std::string dosPath;
    if (strcmp(name, "PATH") == 0) {
        char cwd[PATH_MAX];
        dosPath = dosSearchPathOf(text, getcwd(cwd, sizeof cwd));
        text = dosPath.c_str();
    }
    value.assign(textViewOf(text, strlen(text)));
}

// What --help adds to the usage screen on Linux.
static bool helpAsked;

static const char *const kHelpLines[] = {
    "As the only argument: --help (this text) and --version (VESKO " VESKO_VERSION ").",
    "",
    "A name without a directory searches the whole current drive from its root:",
    "all of / unless VESKO_DRIVES maps drives. Quote wildcards: vesko '*.c' /N",
    "",
    "--null  :  Only the paths of the matches, for a program to read: each is the",
    "           host's own path ended by a NUL byte; no header and no summary.",
    "           Questions and pauses are refused with it (/B, /CD, /D, /DY; /L).",
    "           vesko --null '*.tmp' | xargs -0 ls -l --",
    "",
    "Pipes and pagers: vesko /n '*.c' | less. A report into a pipe makes vesko",
    "a filter: the terminal is the reader's (no progress line, no key read but",
    "for a question, no pause), and messages are plain lines on standard error.",
    "A dumb terminal (TERM unset, empty or dumb) gets plain lines: no colours,",
    "no progress line, pauses and questions as lines of their own.",
    "See man vesko.",
    nullptr,
};

void processNoteHelp() { helpAsked = true; }

const char *const *platformHelpLines() { return helpAsked ? kHelpLines : nullptr; }

static void dropShellFile();
const char *platformHelpCommand() { return "vesko --help"; }

[[noreturn]] void platformExit(uint8_t code) {
    walkAheadStop(); // no reader outlives the run
    ttyFinish();
    dropShellFile();
    exit(code);
}

// A second signal before the run could end the first way: the program is
// stuck, so the terminal is put right here and the process ends at once.
static void onEndSignal(int sig) {
    if (pendingSignal != 0) {
        ttyEmergencyRestore();
        dropShellFile();
        _exit(128 + sig);
    }
    pendingSignal = sig;
    int saved = errno;
    if (wakePipe[1] >= 0 && write(wakePipe[1], "", 1) < 0) {
        // Nothing to do: the flag alone ends the run at the next look.
    }
    errno = saved;
}

static void onStop(int) {
    int saved = errno;
    ttySuspend();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    struct sigaction again = {};
    again.sa_handler = onStop;
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved;
}

static void onContinue(int) {
    int saved = errno;
    ttyResume();
    // Wakes a wait for a key, which then shows its question again.
    if (wakePipe[1] >= 0 && write(wakePipe[1], "", 1) < 0) {
    }
    errno = saved;
}

static void onResize(int) { ttyNoteResize(); }

// A crash must not leave the terminal raw with its cursor hidden.
static void onFault(int sig) {
    ttyEmergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
}

static void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// The shell functions name a file in VESKO_CDFILE for the directory to go
// to. The run holds it locked until it ends, however it ends: a function
// that a stop (Ctrl-Z) cut short tells by the lock that the run still
// goes on, and takes the file up at a later prompt.
static int shellFile = -1;
static char shellFileName[PATH_MAX];

static void holdShellFile() {
    const char *file = getenv("VESKO_CDFILE");
    if (file == nullptr || file[0] == '\0' || strlen(file) >= sizeof shellFileName)
        return;
    strcpy(shellFileName, file);
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd); // held by another run: it is not ours to hold
        fd = -1;
    }
    shellFile = fd;
}

// A run that ends without a directory to tell removes the file itself: the
// shell that made it may be gone (a hang-up ends it with the run), and the
// function finds no file as it finds an empty one. Only the file that was
// held, still under its name and still empty. Async-signal-safe: also
// where a second signal ends the run at once.
static void dropShellFile() {
    struct stat held, named;
    if (shellFile < 0 || fstat(shellFile, &held) != 0 || held.st_size != 0 || lstat(shellFileName, &named) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return;
    unlink(shellFileName);
}

void processStart(int argc, char **argv) {
    argCount = argc;
    args = argv;
    commandTail.clear();
    for (int i = 1; i < argc; ++i) {
        commandTail += ' ';
        commandTail += argv[i];
    }
    holdShellFile();
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        handle(sig, onEndSignal, 0);
    handle(SIGTSTP, onStop, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
    handle(SIGWINCH, onResize, SA_RESTART);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(sig, onFault, SA_RESETHAND | SA_NODEFER);
    signal(SIGPIPE, SIG_IGN);
}

bool takePendingSignal() {
    int sig = pendingSignal;
    if (sig != 0 && !endIsAsked()) {
        drainSignalWake();
        pendingSignal = 0; // the exit routine's own calls, once the core has the end, go on
        ttyNoteEndBySignal();
        askEnd(static_cast<uint8_t>(128 + sig));
    }
    return endIsAsked();
}

uint8_t platformEndAsked() {
    takePendingSignal();
    return takeEndAsked();
}

int signalWakeDescriptor() { return wakePipe[0]; }

int pendingEndSignal() { return pendingSignal; }

void drainSignalWake() {
    char drain[16];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}
