/*
 * Writes the usage screen and the last lines of the invalid-option screen, taking whatever depends
 * on the host from the platform calls. The usage screen ends the run itself, while the two hint
 * functions return, so that reportInvalidOption can call them in turn and then end the run with
 * code 1.
 */
#include "cmdline/cmdline.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "platform/platform.h"

// Left cells are 39 characters wide, right cells 37; the blanks are part of
// the screen as it has always looked.
static const char *const kOptionLines[][2] = {
    {"/A   :  Search all hard drives         ", "/K   :  Check for Compressed Files   "},
    {"/B   :  Page Break                     ", "/L   :  Output to VESKO.LOG File     "},
    {"/C1     Change to Dir of 1st Match     ", "/N   :  Write Filenames & Paths Only "},
    {"/CD  :  Change to Dir of Found File    ", "/P   :  Search Path Environment      "},
    {"/D   :  Delete Files With Prompt       ", ""},
    {"/DY  :  Delete Files Without Prompt    ", "/U   :  Uppercase Display            "},
    {"/F   :  Include Directories            ", "/Z   :  Search for Set Archive Bit   "},
};

static void heading(const char *text) {
    conColour(kColourWhite);
    conText(text);
    conColour(kColourNormal);
    conLineEnd();
}

void showUsage() {
    conLineEnd();
    heading("Command Syntax:");
    conText("VESKO [-Options] [Disk:][\\Directory]<filename or wildcard>... [/Options]");
    conLineEnd();
    conLineEnd();
    heading("Options:");
    conLineEnd();
    // A full row takes 39 + 37 = 76 columns; the empty right cell beside /D leaves its row at 39.
    for (const auto &line : kOptionLines) {
        conText(line[0]);
        conText(line[1]);
        conLineEnd();
    }
    conText("/I   :  Ignore Environment Variable  ");
    conLineEnd();
    conLineEnd();
    conLineEnd();
    const char *const *help = platformHelpLines();
    // The list ends at a null entry, and a null list adds no lines.
    for (; help != nullptr && *help != nullptr; ++help) {
        conText(*help);
        conLineEnd();
    }
    endRun(0);
}

void showPathHint(TextView typed, Text &name) {
    // `name` is read on both branches, so the platform call has to fill it even when it returns
    // false.
    if (platformPathAsName(typed, name)) {
        conText("To search that path, write ");
        conText(name.view());
    } else {
        conText("No mapped drive holds ");
        conText(name.view());
        conText(", so that path cannot be searched");
    }
    conLineEnd();
}

void showHelpPointer() {
    const char *command = platformHelpCommand();
    if (command == nullptr)
        return;
    conText(command);
    conText(" lists the options.");
    conLineEnd();
}
