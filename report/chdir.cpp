#include "report/chdir.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/paging.h"

// Records the directory of an offered entry and, with /CD, asks whether to
// change to it.
static void offerChdir(MatchSink &sink, const DirEntry &entry, TextView dirPath) {
    const RunOptions &options = *sink.options;
    ChdirTarget &chdirTarget = sink.chdir;
    dirPath = textFirst(dirPath, kPathCapacity);
    bool directory = (entry.attr & kAttrDirectory) != 0;
    if (directory && !options.includeDirs)
        return;
    TargetText &target = sink.target;
    target.assign(dirPath);
    if (directory)
        target.append(entry.name);
    chdirTarget.driveText.clear();
    if (target.length >= 2 && isAsciiLetter(target.at(0)) && target.at(1) == ':') {
        chdirTarget.driveText.assign(textFirst(target.view(), 2));
        target.dropFirst(2);
    }
    if (target.length > 1 && target.last() == '\\')
        target.removeLast();
    chdirTarget.dirText.assign(target);
    if (!options.chdirEach)
        return;

    conColour(kColourWhite);
    conText("CHANGE TO DIR ");
    conColour(kColourNormal);
    conText("(Y/N/Esc)? ");
    uint8_t answer = conReadAnswer();
    if (answer == 'Y') {
        changeToTarget(chdirTarget);
        conLineEnd();
        endRun(0);
    }
    if (answer == 'N') {
        conLineEnd();
        return;
    }
    if (answer == kKeyEsc) {
        conLineEnd();
        abortSearch(sink, false, false);
    }
}

void offerEntry(MatchSink &sink, const DirEntry &entry, TextView dirPath) {
    if (sink.options->chdirEach)
        offerChdir(sink, entry, dirPath);
    if (sink.options->chdirFirst && !sink.chdir.firstTaken) {
        offerChdir(sink, entry, dirPath);
        sink.chdir.firstTaken = true;
    }
}

void changeToTarget(const ChdirTarget &t) {
    if (!t.driveText.empty()) {
        char letter = upperAscii(t.driveText.at(0));
        platformSelectDrive(letter);
        if (platformCurrentDrive() != letter)
            ioFailure(kErrInvalidDrive, "selecting drive", t.driveText.view());
    }
    if (!t.dirText.empty()) {
        IoStatus status = platformChangeDir(t.dirText.view());
        if (status != kIoOk)
            ioFailure(status, "changing to directory", t.dirText.view());
    }
}
