#include "report/actions.h"

#include "common/report_stream.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "common/text.h"
#include "platform/utf8.h"
#include "platform/platform.h"

// Aligned by display columns, so that a name of wide or combining
// characters lines up like the report's own match line.
static void conRightAligned(TextView text, uint16_t width) {
    conBlanks(padWidth(textColumns(text), width));
    conText(text);
}

// With the log file the match line went there: the person at the screen
// sees this line instead, day before month.
static void showMatchOnConsole(TextView shownDir, TextView shownName, const DirEntry &entry) {
    const FileDateTime &t = fileDateTime;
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

static void deleteFile(FileSize &deletedBytes, TextView path, TextView shownName, const DirEntry &entry) {
    platformSetEntryAttributes(entry, path, 0);
    IoStatus status = platformDeleteEntry(entry, path);
    if (status == kIoEntryChanged) {
        // Not the file that was listed and asked for: it stays, uncounted.
        platformRestoreEntryAttributes(entry, path);
        conText(shownName);
        conText(" kept: it changed since it was listed");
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
    if (runOptions.logToFile) {
        reportText(reportStream, "----> File Deleted ");
        reportLineEnd(reportStream);
    }
    addBytes(deletedBytes, entry.size);
    addCount(runTotals.deletedCount, 1);
}

void deleteMatch(FileSize &deletedBytes, TextView hostDir, TextView shownDir, const DirEntry &entry) {
    static BoundedString<kPathCapacity + kNameCapacity> path;
    static NameText shownName;
    hostDir = textFirst(hostDir, kPathCapacity);
    path.assign(hostDir);
    path.append(entry.name);
    shownName.assign(entry.name);
    applyRunCase(shownName);
    uint8_t answer = 'N';
    if (runOptions.logToFile)
        showMatchOnConsole(textFirst(shownDir, kPathCapacity), shownName.view(), entry);
    // The file the report is being written to (the log, or a file standard
    // output was sent to) holds this very report: deleting it would lose the
    // report (and, on DOS, damage the disk as the run goes on writing).
    if (reportStream.state == kReportOpen && platformEntryIsOpenFile(entry, path.view(), reportStream.handle)) {
        conText(runOptions.logToFile ? textOf(kLogFileName) : shownName.view());
        conText(" kept: it holds this report");
        conLineEnd();
        return;
    }
    // The same holds for the file standard error was sent to: the record of
    // a run without a terminal, its questions and messages.
    if (platformEntryIsOpenFile(entry, path.view(), platformStderr())) {
        conText(shownName.view());
        conText(" kept: it holds this run's messages");
        conLineEnd();
        return;
    }
    if (runOptions.deleteAsk) {
        conColour(kColourWhite);
        conText("DELETE ");
        conColour(kColourNormal);
        conText("(Y/N/Esc)? ");
        answer = conReadAnswer();
        conLineEnd();
        if (answer == kKeyEsc)
            abortSearch(runOptions.logToFile, false);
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
            abortSearch(runOptions.logToFile, false);
        if (readOnlyAnswer == 'Y')
            deleteFile(deletedBytes, path.view(), shownName.view(), entry);
    } else if (answer == 'Y') {
        deleteFile(deletedBytes, path.view(), shownName.view(), entry);
    }
}
