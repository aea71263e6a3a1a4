/*
 * Puts a name or typed text into the letter case of the run and, when asked, masks its control
 * bytes. shownMasked says whether a report needs masking: long names, an open report and a console
 * handle.
 */
#include "report/shown.h"

#include "common/text.h"
#include "platform/platform.h"

// The bytes a terminal must not be handed as they are.
static bool maskedByte(uint8_t c) { return c < 32 || c == 127; }

template <uint16_t N> static void maskControls(BoundedString<N> &text, bool masked) {
    // One byte for one, so the length stays: a tab (9) or DEL (127) becomes '?', bytes from 128 up
    // remain.
    for (uint16_t i = 0; masked && i < text.length; ++i)
        if (maskedByte(static_cast<uint8_t>(text.text[i])))
            text.text[i] = '?';
}

template <uint16_t N> static void typedCase(BoundedString<N> &text, bool upperCase) {
    if (upperCase)
        toUpperText(text);
    else
        toLowerText(text);
}

bool shownMasked(const ReportStream &report) {
    return kLongNames && report.state == kReportOpen && platformIsConsole(report.handle);
}

void showTypedPattern(PatternText &text, bool upperCase) { typedCase(text, upperCase); }

void showStartDir(PathText &dir, const RunOptions &options, bool masked) {
    if (kLongNames && !options.upperCase)
        platformSpellDirectory(dir);
    if (!kLongNames || options.upperCase)
        typedCase(dir, options.upperCase);
    else if (dir.length >= 2 && dir.text[1] == ':')
        dir.text[0] = lowerAscii(dir.text[0]);
    // Last, so that it covers the bytes platformSpellDirectory left in dir too.
    maskControls(dir, masked);
}

void showName(NameText &name, TextView hostName, const RunOptions &options, bool masked) {
    name.assign(hostName);
    if (options.upperCase)
        toUpperText(name);
    else if (!kLongNames)
        toLowerText(name);
    maskControls(name, masked);
}
