// The platform interface: every DOS, console and video operation the core
// calls. Exactly one backend defines all of them: platform/dos (the real-mode
// program), platform/posix (Linux), platform/win32 (Windows), platform/scripted
// (in-memory, for tests). It includes only headers of platform/: the core
// depends on it, never the other way.
//
// Results: operations that can fail return an IoStatus, 0 on success or the
// DOS error number of the failure. The backend maps its host errors where
// they arise, and keeps the host's own words for platformErrorDetail.
#ifndef VESKO_PLATFORM_PLATFORM_H
#define VESKO_PLATFORM_PLATFORM_H

#include "platform/direntry.h"
#include "platform/text.h"

typedef uint16_t IoStatus;

// DOS error numbers the core and the backends name.
enum : IoStatus {
    kIoOk = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpen = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNoMemory = 8,
    kErrInvalidDrive = 15,
    kErrNotReady = 21,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrGeneralFailure = 31,
    kErrDiskFull = 39,
    kErrNameTooLong = 206,
};

typedef int16_t FileHandle;

// ---- Process -------------------------------------------------------------

// The command tail as DOS passes it: the text after the command name, with
// the blank that followed the name. A backend whose command line cannot fit
// the tail ends the run itself (message, exit code 1) before the core starts.
void platformCommandTail(Text &tail);

// The command line's words where the host delimits them itself, each
// followed by a NUL: on Linux the program's arguments, on Windows the tail
// read with its double quotes, which group blanks into a word and are
// removed. False, and `words` untouched, where the tail's blanks are the
// only separators (DOS).
bool platformCommandWords(Text &words);

// The value of an environment variable (name in upper case); empty if it is
// not set. Longer values are cut to the capacity of Text.
// PATH is given as the search path of DOS: folders separated by ";". Where
// the host's PATH is of another form (Linux), its items are translated, each
// a host path taken byte for byte, into the DOS view of the drive whose root
// holds it. Left out are: an item that names no existing folder, one on no
// mapped drive, one whose path holds a ';' or a backslash (no DOS path can
// show it), and, on Linux and Windows, an item naming a folder that an
// earlier item named already (by the folder's identity: /bin beside /usr/bin
// where one links to the other), so that each folder is searched once. A PATH
// that is set but keeps no folder reads as ";", one empty item, which names
// nothing (empty means PATH is not set).
void platformGetEnv(const char *name, Text &value);

// Ends the process. Never returns.
[[noreturn]] void platformExit(uint8_t code);

// An end of the run that the host asks for: a signal to end it (exit code
// 128 + its number) or standard output closed by its reader (141). No
// operation ends the run itself: one that meets such an end gives
// kIoEndAsked and does nothing more (a find, which gives no status, may give
// its entry); the core takes the code here at its next check and ends the
// run. 0 when none was asked since the last call.
enum : IoStatus { kIoEndAsked = 0x103 };
uint8_t platformEndAsked();

// Lines the usage screen adds when it was asked for as help (--help on
// Linux and Windows, /? on Windows), on a host with more to say than its
// options: a list ended by a null pointer, or null for none.
const char *const *platformHelpLines();

// Where the invalid-option screen points for the list of options: the
// command that shows it ("vesko --help"), or null where the usage screen is
// all there is (DOS).
const char *platformHelpCommand();

// An option that is a host path to the user ("/usr/include/*.h") as the
// file name to type for it, in a form the host's shell passes as typed:
// true with that name; false, with `name` the path's directory, where no
// drive holds it.
bool platformPathAsName(TextView typed, Text &name);

// The host's own words for the last failure an operation reported (such as
// "/tmp/x: Permission denied"); empty where the host has none.
TextView platformErrorDetail();

// ---- Directory search ----------------------------------------------------

// How much of an entry the caller will read, and why. A walk that only looks
// for subdirectories needs the name and the directory bit, which a host may
// give without examining each entry. A directory the walk must not enter (on
// Windows, a link to one) carries the directory bit only where more than
// the name and kind is asked for. kFindSubdirectories is name and kind, from
// a tree walk's subdirectory pass: the walk enters next the directories it
// returns that walkEnters accepts (platform/walkorder.h). Only a tree walk's
// subdirectory pass says so.
// A walk that deletes its matches asks for what a host needs besides to
// tell at the deletion whether the name still holds the same file.
enum FindDetail : uint8_t { kFindNameAndKind = 0, kFindFull = 1, kFindForDeletion = 2, kFindSubdirectories = 3 };

// Find first: the entries of the directory named by the path's last
// backslash or colon that match its last component by the DOS find-first
// rules (`*`, `?`, 8.3 fields, no regard to case; on a host with long names
// the rule of platform/namematch.h). Fills `entry` and returns
// true, or returns false when nothing matches or the path cannot be searched.
// Hidden, system and directory entries, the volume label of a root, and "."
// and ".." outside a root are returned. The enumeration's position lives in
// entry.state, so every enumeration needs its own DirEntry.
bool platformFindFirst(TextView fileSpec, uint8_t mask, FindDetail detail, DirEntry &entry);

// Find next: the next entry of the same enumeration, or false at the end or
// on error. Unaffected by other enumerations and by deleting the entry just
// returned.
bool platformFindNext(DirEntry &entry);

// A tree walk tells the platform where it begins and where it ends, so
// that a host may read ahead of it. Between the two, every search is the
// walk's, in the order of platform/walkorder.h: the first is the
// subdirectory pass of `root`, the walk's start directory as its searches
// name it (ending in a backslash); every match pass searches with `pattern`
// in `detail` (kFindFull, or kFindForDeletion where the walk deletes its
// matches); a directory the walk does not enter because its path no longer
// fits is told with platformNoteTooLong where the walk would have entered
// it. The end is told once the root's match pass is done; a run that ends
// inside a walk tells no end (the process ends it; a backend's reset of
// its searches ends it too). A scan of one directory, which does not
// descend, tells neither. Called only where kPlatformFollowsWalk
// (platform/limits.h); a backend that reads nothing ahead does nothing.
void platformWalkBegins(TextView root, TextView pattern, FindDetail detail);
void platformWalkEnds();

// What the searches passed over, so that a run never ends as if a tree held
// nothing while parts of it were not searched. Each is counted once per
// directory (or name), however often it is met.
enum SkipKind : uint8_t {
    kSkipUnreadable = 0, // a directory that could not be read
    kSkipTooLong = 1,    // a directory whose path passes the host's limit
    kSkipBackslash = 2,  // a name holding a backslash, which no path can show
    kSkipLoop = 3,       // a directory the walk is inside already (a bind-mount loop)
    kSkipKinds = 4
};
struct SkipCounts {
    uint32_t count[kSkipKinds];
};

// The walker tells the platform of a subdirectory it does not enter because
// its path (`dir` followed by `name`) no longer fits: in a tree walk, in
// the walk's order, so that a host reading ahead drops that subtree. An
// empty `name` tells of `dir` itself (no trailing backslash), whose entries'
// paths for programs no longer fit.
void platformNoteTooLong(TextView dir, TextView name);

// How long the DOS path of a directory below `startDir` (a walk's start,
// ending in a backslash) may grow for the host to still take the host path
// it stands for: the host's path limit less what the drive's mapped root
// and current directory add to the DOS path (Linux); kPathCapacity where
// the DOS path is the host's own.
uint16_t platformPathRoom(TextView startDir);

// What has been passed over so far in this run; all zero where the
// platform's searches pass over nothing unseen (DOS).
void platformSkipped(SkipCounts &counts);

// ---- Files -----------------------------------------------------------------

// Opens the entry just returned by a search for reading. `path` is the
// directory searched followed by the entry's name; a backend that can name
// the entry by its enumeration uses that instead of the text.
IoStatus platformOpenEntry(const DirEntry &entry, TextView path, FileHandle &handle);

// Reads up to `wanted` bytes; `got` is what was delivered (short is no error).
IoStatus platformRead(FileHandle handle, uint8_t *buffer, uint16_t wanted, uint16_t &got);

IoStatus platformClose(FileHandle handle);

// Creates or truncates a file of the current directory (a bare name).
IoStatus platformCreate(TextView name, FileHandle &handle);

// Writes all the bytes or fails. To a terminal, whose characters the
// platform masks where the terminal would obey them (control and format
// characters, bytes that are not text), a line end is written alone: a
// write of just CR LF passes; in any other, CR and LF are masked too. A
// file or a pipe gets every byte as it is.
IoStatus platformWrite(FileHandle handle, const char *data, uint32_t count);

// The handle of standard output, as the shell connected it.
FileHandle platformStdout();

// The handle of standard error, as the shell connected it: a run without a
// terminal writes its questions and messages there.
FileHandle platformStderr();

// True when the handle writes to the screen the Console uses.
bool platformIsConsole(FileHandle handle);

// The path of the entry just returned by a search as the host's own
// programs name it, where that differs from the DOS path (`dirPath` and the
// name): on Linux the host path. False where the DOS path is the host's.
// The text lives until the next call.
bool platformEntryHostPath(const DirEntry &entry, TextView dirPath, TextView &path);

// Sets the attribute byte of the entry just returned by a search. The
// outcome is not reported.
void platformSetEntryAttributes(const DirEntry &entry, TextView path, uint8_t attr);

// Deletes the entry just returned by a search (a file, never a directory).
// Gives kIoEntryChanged, and deletes nothing, where the host can tell that
// the name no longer holds the file the search returned (another file was
// put in its place, or it was rewritten); kIoEntryGone where the name holds
// nothing any more. platformSetEntryAttributes leaves such a file as it is
// too.
enum : IoStatus { kIoEntryChanged = 0x101, kIoEntryGone = 0x102 };
IoStatus platformDeleteEntry(const DirEntry &entry, TextView path);

// Puts back the attributes that the last platformSetEntryAttributes changed
// on this entry, after its deletion failed. The failure's detail
// (platformErrorDetail) is kept; where the host can say so, it tells also of
// a read-only file that could not be made read-only again.
void platformRestoreEntryAttributes(const DirEntry &entry, TextView path);

// `same` is true when the entry just returned by a search is the file open
// as `handle` (a run must not delete its own log, nor the file its output
// goes to), false for a handle that is no file. The same file under any
// name counts, where the host can tell. A failure to tell is a failure:
// nothing may then be taken for another file.
IoStatus platformEntryIsOpenFile(const DirEntry &entry, TextView path, FileHandle handle, bool &same);

// ---- Drives and directories ------------------------------------------------

// Drive numbers: 1 is A: and 26 is Z:. Both answer kNoSuchDrive (all bits
// set: -1 where sizes are signed) for a drive that does not exist; the
// numbers are not used otherwise.
constexpr FileSize kNoSuchDrive = static_cast<FileSize>(-1);
FileSize platformDriveFreeSpace(uint8_t drive);
FileSize platformDriveSize(uint8_t drive);

// When every drive is searched (each from its root), a walk of one drive
// does not enter a directory that is the root of another drive, which is
// searched on its own: nothing is found twice. Off by default.
void platformSearchDrivesApart(bool apart);

// A start directory as typed (ending in a backslash), put into the host's
// own spelling where names compare without regard to case but keep the
// case they were made in (Windows): "c:\\program files\\" as the folder is
// spelt. Where the spelling cannot be had, or the host tells names apart by
// case (a typed directory was resolved exactly), the text stays as typed.
void platformSpellDirectory(PathText &dir);

// The folders a typed start directory (ending in a backslash) names, one
// at a time from `which` 0, each in the host's own spelling with the rest
// of the text as typed. Each level is looked up by the host's case rule
// (platform/samename.h where names are long): a folder of exactly the
// typed spelling is taken alone; otherwise every folder equal to it by the
// rule, in the host's order, is one folder of its own (case twins, which a
// host telling case apart can hold). Where a level ending in blanks or dots
// names nothing, it is looked up as the host's file system reads it, without
// them (Windows). False when there is no folder `which`; where nothing is
// found (or the host resolves names itself, DOS), `which` 0 is the text as
// typed, whose search then finds what it finds.
bool platformTypedFolder(TextView dir, uint16_t which, PathText &folder);

// Whether a start directory as typed (ending in a backslash) leads to a
// directory, so that a run can tell a name that leads nowhere from a tree
// that holds no match. Only a directory or drive that is not there counts:
// one that exists but cannot be read is the searches' (platformSkipped).
// A host whose searches stay silent about it (DOS) answers kDirFound.
enum DirLookup : uint8_t { kDirFound = 0, kDirMissing = 1, kDirNoDrive = 2 };
DirLookup platformLookUpDirectory(TextView dir);

// Selects a drive by its letter (either case); platformCurrentDrive, read
// afterwards, shows whether it worked.
void platformSelectDrive(char letter);

// The current drive's letter, in upper case.
char platformCurrentDrive();

// Makes a directory current on the current drive: absolute ("\UTILS"), or
// relative to that drive's current directory; no trailing backslash except
// the root "\".
IoStatus platformChangeDir(TextView dir);

// ---- Console and video -----------------------------------------------------

// The screen and keyboard, used directly, never through standard output.
// Writes return an IoStatus; a failure ends the run in the core. What the
// terminal would obey is masked, as in platformWrite.

IoStatus consoleClearScreen();
IoStatus consoleSetColour(uint8_t colour); // 7 light grey, 14 yellow, 15 white
IoStatus consoleWrite(TextView text);      // at the cursor, wrapping at the edge
IoStatus consoleWriteChar(char c);         // 13 is a carriage return
IoStatus consoleLineEnd();                 // column 1 of the next row, scrolling
IoStatus consoleClearToEol();              // the cursor does not move

// Sends what the backend still holds of the console's output, so that a
// failure to write it is known while the run can still end with it.
IoStatus consoleFlushOutput();

// True when a progress line may be drawn: the screen can write over a line
// in place, and it is the run's own (not a filter's, whose report goes to
// a pipe and whose reader has the terminal).
bool consoleShowsProgress();

// The cursor's row, 1 for the top row.
uint16_t consoleCursorRow();

// The screen's height in rows, or 0 when there is no screen to page (the
// output of a run without a terminal).
uint16_t consoleScreenRows();

// The screen's width in columns: a line wider than this takes more rows.
uint16_t consoleScreenColumns();

// Moves the cursor (column and row from 1); outside the screen: ignored.
IoStatus consoleMoveCursor(uint16_t column, uint16_t row);

// True when a key code is waiting; nothing is consumed.
bool consoleKeyWaiting();

// Waits for a key and gives one code without echo: an extended key gives 0
// now and its second code at the next read; Esc is 27. Fails where there is
// no keyboard to answer. Gives kIoResumed, and no key, when the process was
// stopped and continued during the wait: the screen may have been written
// over meanwhile, so the caller shows its question again and reads on.
enum : IoStatus { kIoResumed = 0x100 };
IoStatus consoleReadKey(uint8_t &key);

// The cursor shape as the PC video services give it (start line in the high
// byte, end line in the low byte), and setting it; 2807h hides the cursor.
uint16_t consoleCursorShape();
IoStatus consoleSetCursorShape(uint16_t shape);

// ---- Provided by the core --------------------------------------------------

// The only core routine a backend calls: one run, from the banner to the
// exit code. The backend's start-up calls it once everything is set up;
// it never returns (the run ends through platformExit).
[[noreturn]] void runMain();

#endif
