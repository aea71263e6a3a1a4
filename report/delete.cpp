#include "report/actions.h"

#include "common/report.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/state.h"
#include "common/text.h"
#include "platform/platform.h"

static void conRightAligned(TextView text, uint16_t width) {
    conBlanks(padWidth(text.length, width));
    conText(text);
}

// With the log file the match line went there: the person at the screen
// sees this line instead, day before month.
static void showMatchOnConsole(TextView dirPath, const DirEntry &entry) {
    static NameText name;
    static PathText dir;
    name.assign(entry.name);
    applyRunCase(name);
    dir.assign(dirPath);
    applyRunCase(dir);
    const FileDateTime &t = fileDateTime;
    conRightAligned(name.view(), 12);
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
    conText(dir.view());
    conLineEnd();
}

static void deleteFile(FileSize &deletedBytes, TextView path, const DirEntry &entry) {
    platformSetEntryAttributes(entry, path, 0);
    IoStatus status = platformDeleteEntry(entry, path);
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

void deleteMatch(FileSize &deletedBytes, TextView dirPath, const DirEntry &entry) {
    static BoundedString<kPathCapacity + kNameCapacity> path;
    dirPath = textFirst(dirPath, kPathCapacity);
    path.assign(dirPath);
    path.append(entry.name);
    uint8_t answer = 'N';
    if (runOptions.logToFile)
        showMatchOnConsole(dirPath, entry);
    // The open log file holds this very report: deleting it would lose the
    // report (and, on DOS, damage the disk as the run goes on writing).
    if (runOptions.logToFile && reportStream.state == kReportOpen &&
        platformEntryIsOpenFile(entry, path.view(), reportStream.handle)) {
        conText(kLogFileName);
        conText(" kept: it holds this report");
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
            deleteFile(deletedBytes, path.view(), entry);
    } else if (answer == 'Y') {
        deleteFile(deletedBytes, path.view(), entry);
    }
}
