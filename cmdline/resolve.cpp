#include "cmdline/cmdline.h"

#include "common/run_end.h"
#include "common/screen.h"

// True when the name occurs an odd number of times in the table.
static bool optionGiven(const Text (&options)[kSlotCount], const char *name) {
    uint16_t count = 0;
    for (uint16_t i = 0; i < kSlotCount; ++i)
        if (!options[i].empty() && textEquals(options[i].view(), name))
            ++count;
    return count % 2 == 1;
}

// The "-" and "/" forms are counted apart: either one given turns it on.
static bool given(const Text (&options)[kSlotCount], const char *dashForm, const char *slashForm) {
    return optionGiven(options, dashForm) || optionGiven(options, slashForm);
}

// --null counts on the command line alone, and once is enough: it is no
// DOS option, and a default in the variable would break every listing.
static bool namesForProgramsAsked(const Text (&options)[kSlotCount]) {
    for (uint16_t i = 0; i < kSlotCount; ++i)
        if (textEquals(options[i].view(), "--NULL"))
            return true;
    return false;
}

// The reader of --null is a program: nothing may wait for an answer or a
// key, and the names must reach standard output.
static void refuseWithNamesForPrograms(const RunOptions &o, bool pageAsked) {
    const char *option = o.deleteAsk ? "/D" : o.deleteNoAsk ? "/DY" : o.chdirEach ? "/CD" : pageAsked ? "/B"
                                                                   : o.logToFile ? "/L" : nullptr;
    if (option == nullptr)
        return;
    conLineEnd();
    // /L is refused for where the names go, the others for the reader.
    conText(o.logToFile && option[1] == 'L' ? "--null writes the names to standard output, not to VESKO.LOG: "
                                            : "--null gives the names to a program, which cannot answer or page: ");
    conText(option);
    conText(" cannot be used with it.");
    conLineEnd();
    endRun(1);
}

void resolveOptions(Text (&options)[kSlotCount], RunOptions &o) {
    o = RunOptions();
    o.namesForPrograms = namesForProgramsAsked(options);
    o.ignoreEnv = given(options, "-I", "/I");
    if (!o.ignoreEnv)
        loadEnvOptions(options);
    if (given(options, "-D", "/D"))
        o.deleteAsk = true;
    else if (given(options, "-DY", "/DY"))
        o.deleteNoAsk = true;
    o.logToFile = given(options, "-L", "/L");
    o.allDrives = given(options, "-A", "/A");
    o.usePath = given(options, "-P", "/P") && !o.allDrives;
    o.includeDirs = given(options, "-F", "/F");
    o.upperCase = given(options, "-U", "/U");
    o.chdirFirst = given(options, "-C1", "/C1");
    o.chdirEach = given(options, "-CD", "/CD") && !o.chdirFirst;
    o.archiveOnly = given(options, "-Z", "/Z");
    o.namesOnly = given(options, "-N", "/N");
    o.compressedOnly = given(options, "-K", "/K");
    bool pageAsked = given(options, "-B", "/B");
    if (kLongNames && o.namesForPrograms) {
        refuseWithNamesForPrograms(o, pageAsked);
        o.namesOnly = true;
    }
    if (pageAsked && !o.logToFile) {
        o.pagingAsked = true;
        o.pageBreak = !o.deleteAsk && !o.deleteNoAsk;
    }
}
