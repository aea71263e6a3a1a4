#include "report/delete.h"

#include "common/keyread.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "report/paging.h"

// Aligned by display columns, so that a name of wide or combining
// characters lines up like the report's own match line.
static void conRightAligned(TextView text, uint16_t width) {
    conBlanks(padWidth(textColumns(text), width));
    conText(text);
}

// With the log file the match line went there: the person at the screen
// sees this line instead, day before month.
static void showMatchOnConsole(TextView shownDir, TextView shownName, const DirEntry &entry, const FileDateTime &t) {
    conRightAligned(shownName, 12);
    conChar(' ');
    conRightAligned(decimalText(entry.size).view(), 8);
    conBlanks(2);
    conRightAligned(decimalText(t.day).view(), 3);
    conChar('/');
    conText(twoDigitText(t.month).view());
    conChar('/');
    conRightAligned(decimalText(t.year).view(), 4);
    conChar(' ');
    conRightAligned(decimalText(t.hour).view(), 2);
    conChar(':');
    conText(twoDigitText(t.min).view());
    conBlanks(3);
    conText(shownDir);
    conLineEnd();
}

static void deleteFile(ReportStream &out, RunTotals &totals, TextView path, TextView shownName,
                       const DirEntry &entry) {
    reportFlush(out); // the file's line first: it must outlast the file
    platformSetEntryAttributes(entry, path, 0);
    IoStatus status = platformDeleteEntry(entry, path);
    if (status == kIoEntryChanged || status == kIoEntryGone) {
        // Not the file that was listed and asked for: it stays, uncounted.
        platformRestoreEntryAttributes(entry, path);
        conText(shownName);
        conText(status == kIoEntryGone ? " is gone: nothing deleted" : " kept: it changed since it was listed");
        conLineEnd();
        return;
    }
    if (status != kIoOk) {
        // A file that stays must keep its protection: read-only stays read-only.
        platformRestoreEntryAttributes(entry, path);
        ioFailure(status, "deleting", path);
    }
    conText("----> File Deleted");
    conLineEnd();
    if (out.toLogFile) {
        reportText(out, "----> File Deleted ");
        reportLineEnd(out);
    }
    addBytes(totals.deletedBytes, entry.size);
    addCount(totals.deletedCount, 1);
}

// The run's own files are never deleted. The file the report is being
// written to (the log, or a file standard output was sent to) holds this
// very report: deleting it would lose the report (and, on DOS, damage the
// disk as the run goes on writing). Standard output under the log and
// standard error hold the record of the run: its questions and messages.
static bool isOwnFile(ReportStream &out, TextView path, TextView shownName, const DirEntry &entry) {
    bool logToFile = out.toLogFile;
    FileHandle own[3] = {out.state == kReportOpen ? out.handle : static_cast<FileHandle>(-1),
                         logToFile ? platformStdout() : static_cast<FileHandle>(-1), platformStderr()};
    for (uint16_t i = 0; i < 3; ++i) {
        bool same = false;
        if (own[i] < 0)
            continue;
        IoStatus status = platformEntryIsOpenFile(entry, path, own[i], same);
        if (status != kIoOk)
            ioFailure(status, "checking", path);
        if (!same)
            continue;
        // Its match line first: the messages may go to the same file.
        reportFlush(out);
        conText(i == 0 && logToFile ? textOf(kLogFileName) : shownName);
        conText(i == 0 ? " kept: it holds this report" : " kept: it holds this run's messages");
        conLineEnd();
        return true;
    }
    return false;
}

void deleteMatch(const Match &match, const RunOptions &options, ReportStream &out, RunTotals &totals,
                 EntryPathText &path) {
    const DirEntry &entry = *match.entry;
    ReportStream *log = out.toLogFile ? &out : nullptr;
    path.assign(textFirst(match.hostDir, kPathCapacity));
    path.append(entry.name);
    TextView shownName = match.shownName;
    uint8_t answer = 'N';
    if (out.toLogFile)
        showMatchOnConsole(textFirst(match.shownDir, kPathCapacity), shownName, entry, match.when);
    if (isOwnFile(out, path.view(), shownName, entry))
        return;
    if (options.deleteAsk) {
        conColour(kColourWhite);
        conText("DELETE ");
        conColour(kColourNormal);
        conText("(Y/N/Esc)? ");
        answer = conReadAnswer();
        conLineEnd();
        if (answer == kKeyEsc)
            abortSearch(log, false);
    } else {
        answer = 'Y';
    }
    if ((entry.attr & kAttrReadOnly) && answer == 'Y') {
        conColour(kColourYellow);
        conText("READ ONLY ");
        conColour(kColourNormal);
        conText("File...O.K? (Y/N/Esc) ");
        uint8_t readOnlyAnswer = conReadAnswer();
        if (readOnlyAnswer == kKeyEsc)
            abortSearch(log, false);
        if (readOnlyAnswer == 'Y')
            deleteFile(out, totals, path.view(), shownName, entry);
    } else if (answer == 'Y') {
        deleteFile(out, totals, path.view(), shownName, entry);
    }
}
