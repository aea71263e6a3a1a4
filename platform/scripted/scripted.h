// The scripted platform: an in-memory DOS for tests. Drives, directories,
// attribute bytes, packed dates and a root's volume label; a command tail, an
// environment and a queue of key codes; a recording console that keeps a
// screen with colours and a transcript of every call; chosen calls can fail.
// A test sets the world up, runs the program with run(), then reads back
// what the user saw and what happened to the files.
#ifndef VESKO_PLATFORM_SCRIPTED_SCRIPTED_H
#define VESKO_PLATFORM_SCRIPTED_SCRIPTED_H

#include <string>
#include <vector>

#include "platform/platform.h"

namespace scripted {

// An empty machine: no drives, no environment, no keys, a 25-row screen.
void reset();

// Drives: a root directory on each; size and free bytes for the queries.
void addDrive(char letter, FileSize size = 100000000, FileSize free = 50000000);
void setVolumeLabel(char letter, const std::string &label);

// Entries by absolute DOS path ("C:\TOOLS\EDIT.COM"); parents must exist.
// Children are returned in the order they were added (directory order).
void addDir(const std::string &path, uint8_t attr = kAttrDirectory, uint32_t time = 0);
void addFile(const std::string &path, FileSize size, uint8_t attr = kAttrArchive, uint32_t time = 0,
             const std::string &content = "");
// The time the ".." entry of a directory shows (by default its own time).
void setDotDotTime(const std::string &path, uint32_t time);
// A directory that exists but whose every search fails, as one the host
// may not read: the platform counts it once among what was passed over.
void setUnreadable(const std::string &path);
// What the platform reports as passed over, beyond what the searches meet.
void addSkipped(SkipKind kind, uint32_t count);
// The host path of every DOS path is `extra` characters longer (a drive
// mapped onto a folder): a walk enters only directories whose host path
// fits the path capacity.
void setHostPathExtra(uint16_t extra);
bool exists(const std::string &path);
uint8_t attrOf(const std::string &path);

// A packed DOS date and time.
uint32_t dosTime(int year, int month, int day, int hour, int min, int sec = 0);

void setCurrentDrive(char letter);
void setCurrentDir(char letter, const std::string &dir); // "\" or "\DOCS"
char currentDrive();
std::string currentDir(char letter);

void setCommandTail(const std::string &tail);

// Words as a host that delimits them passes them (Linux's arguments); the
// tail becomes the words joined by blanks, as such a host shows it.
void setCommandWords(const std::vector<std::string> &words);
void setEnv(const std::string &name, const std::string &value);

// Keys typed ahead, one code each (an extended key is 0 then its code): the
// polls see them waiting.
void pushKeys(const std::vector<uint8_t> &codes);
void pushText(const std::string &codes);
// Keys the user presses only when the program waits for one (a pause, a
// question): never seen waiting by a poll.
void answerKeys(const std::vector<uint8_t> &codes);
void answerText(const std::string &codes);
size_t keysLeft();
// The next wait for a key is broken by a stop and a continue before the
// key comes (the console answers kIoResumed once).
void stopAtNextWait();

// The screen: its height (0: no screen to page).
void setScreenRows(uint16_t rows);

// Standard output shown on the screen, as when the shell does not redirect
// it: its text moves the cursor and appears in the transcript.
void setStdoutOnScreen(bool onScreen);

// Makes the n-th next call of an operation fail with a DOS error number.
// Operations: "create", "write", "delete", "open", "read", "close",
// "chdir", "console", "isopen" (telling a match from the run's own files).
void failCall(const std::string &operation, IoStatus code, int after = 0);

// Makes the n-th next call of an operation meet an end the host asks for
// (a signal, standard output closed by its reader), with the exit code
// `code`: the call gives kIoEndAsked. Operations as for failCall, and
// "find" (a find next, which gives its entry all the same).
void endAskedAt(const std::string &operation, uint8_t code, int after = 0);

// Runs the program once; returns its exit code.
int run();

// Runs one routine of the core on a fresh run state; returns the exit code
// if it ended the run, -1 if it returned.
int runRoutine(void (*routine)());

// What standard output received, and the text of a file.
std::string stdoutText();
std::string fileText(const std::string &path);

// Every platform call in order, one line each, such as "findfirst C:\*.*",
// "findnext", "keywaiting", "readkey 27", "open C:\A.EXE", "setattr C:\A 0",
// "delete C:\A", "restoreattr C:\A", "toolong C:\DEEP\SUB", "drivesapart on",
// "select D", "chdir \UTILS", "walkbegins C:\ *.TXT full" (or "... for
// deletion") and "walkends"; and "restoreattr from a changed entry C:\A" when
// the entry handed back no longer holds the attributes its search returned,
// which VESKO.COM puts back.
const std::vector<std::string> &calls();
// The calls whose line begins with a prefix.
std::vector<std::string> callsStarting(const std::string &prefix);

// The console: everything written, with colour changes as {N}, line ends as
// "\n", carriage returns as "\r", clears to the end of line as "<eol>",
// cursor moves as "<move C,R>", and the clear screen as "<cls>".
const std::string &transcript();
// The screen as it stands: one line per row, trailing blanks removed.
std::vector<std::string> screenLines();
// The colour of the character at a row and column (both from 1).
uint8_t colourAt(uint16_t row, uint16_t column);
uint16_t cursorRow();
uint16_t cursorShape();
uint16_t savedShapeAtStart(); // the shape the screen had before the run

} // namespace scripted

#endif
