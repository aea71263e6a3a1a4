// Reporting and actions: the match line, paging and the abort key, the
// delete action and the change-directory action.
#ifndef VESKO_REPORT_ACTIONS_H
#define VESKO_REPORT_ACTIONS_H

#include "common/records.h"
#include "common/report_stream.h"

// One full match line: name, size and attribute letters or the directory
// marker, date and time, the directory. Adds a file's size to foundBytes.
// `dirPath` and the entry's name are written as given (the walker has put
// them into the case of the run).
void writeMatchLine(ReportStream &stream, TextView dirPath, const FileDateTime &dateTime, const DirEntry &entry);

// Pauses with "Pause / Esc quits" when the page is full; Esc ends the run.
void pagePause(int16_t &lineCount);

// Reads a waiting key code, never waits; Esc ends the run.
void pollAbortKey();

// Ends the run at Esc: "--- Search Aborted ---" on the screen (clearing what
// is left of a progress line under it) and, if asked, in the report.
[[noreturn]] void abortSearch(bool alsoToReport, bool overProgress);

// Asks (with /D), asks again for a read-only file, deletes, confirms and
// counts. `hostDir` is the directory searched as the platform names it,
// `shownDir` the same directory as the report shows it.
void deleteMatch(FileSize &deletedBytes, TextView hostDir, TextView shownDir, const DirEntry &entry);

// Records the directory of an offered entry and, with /CD, asks whether to
// change to it. `dirPath` is the directory searched as the platform names it.
void offerChdir(const DirEntry &entry, TextView dirPath);

// Makes the recorded target the current drive and directory.
void changeToTarget();

#endif
