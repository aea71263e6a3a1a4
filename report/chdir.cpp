/*
 * Keeps the directory of a found entry as a change target, split into drive and path, and moves
 * the process there. offerEntry leads to offerChdir, which fills the caller's target;
 * changeToTarget reads it, at once when the question is answered with Y, and the run then ends.
 */
#include "report/chdir.h"

#include "common/keyread.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/paging.h"

// Records the directory of an offered entry and, with /CD, asks whether to
// change to it.
static void offerChdir(ChdirTarget &target, const RunOptions &options, const DirEntry &entry, TextView dirPath) {
    dirPath = textFirst(dirPath, kPathCapacity);
    bool directory = (entry.attr & kAttrDirectory) != 0;
    if (directory && !options.includeDirs)
        return;
    EntryPathText &dir = target.dirText;
    dir.assign(dirPath);
    // No separator is put in between here, so dirPath has to end in its own.
    if (directory)
        dir.append(entry.name);
    target.drive[0] = 0;
    if (dir.length >= 2 && isAsciiLetter(dir.at(0)) && dir.at(1) == ':') {
        target.drive[0] = dir.at(0);
        target.drive[1] = ':';
        dir.dropFirst(2);
    }
    if (dir.length > 1 && dir.last() == '\\')
        dir.removeLast();
    if (!options.chdirEach)
        return;

    conColour(kColourWhite);
    conText("CHANGE TO DIR ");
    conColour(kColourNormal);
    conText("(Y/N/Esc)? ");
    uint8_t answer = conReadAnswer();
    if (answer == 'Y') {
        changeToTarget(target);
        conLineEnd();
        endRun(0);
    }
    if (answer == 'N') {
        conLineEnd();
        return;
    }
    if (answer == kKeyEsc) {
        conLineEnd();
        abortSearch(nullptr, false);
    }
}

void offerEntry(ChdirTarget &target, const RunOptions &options, const DirEntry &entry, TextView dirPath) {
    if (options.chdirEach)
        offerChdir(target, options, entry, dirPath);
    if (options.chdirFirst && !target.firstTaken) {
        offerChdir(target, options, entry, dirPath);
        target.firstTaken = true;
    }
}

void changeToTarget(const ChdirTarget &t) {
    if (t.drive[0] != 0) {
        // The drive goes first because the recorded path no longer names it. Reading the current
        // drive back is the check that the selection worked.
        char letter = upperAscii(t.drive[0]);
        platformSelectDrive(letter);
        if (platformCurrentDrive() != letter)
            ioFailure(kErrInvalidDrive, "selecting drive", TextView{t.drive, 2, false});
    }
    if (!t.dirText.empty()) {
        IoStatus status = platformChangeDir(t.dirText.view());
        if (status != kIoOk)
            ioFailure(status, "changing to directory", t.dirText.view());
    }
}
