// What the report shows of a name: the letter case of the run and, on the
// terminal, control characters masked. Everything written (the header, the
// report, the progress line, the questions) is put into that form here and
// only here; the search is given names as typed or as the platform returned
// them, so that /U changes what is shown, never what is found. Inline, so
// that VESKO.COM keeps only the steps its DOS rules use.
#ifndef VESKO_REPORT_SHOWN_H
#define VESKO_REPORT_SHOWN_H

#include "common/records.h"
#include "common/report_stream.h"
#include "common/text.h"
#include "platform/platform.h"

// True when the report goes to the terminal, where a name's control
// characters are masked: a host name may hold any of them, and none may
// move the cursor or start a line of its own. A file or a pipe gets the
// names byte for byte.
inline bool shownMasked(const ReportStream &report) {
    return kLongNames && report.state == kReportOpen && platformIsConsole(report.handle);
}

// The bytes a terminal must not be handed as they are.
inline bool maskedByte(uint8_t c) { return c < 32 || c == 127; }

template <uint16_t N> void maskControls(BoundedString<N> &text, bool masked) {
    for (uint16_t i = 0; masked && i < text.length; ++i)
        if (maskedByte(static_cast<uint8_t>(text.text[i])))
            text.text[i] = '?';
}

// Typed text (a pattern, a start directory) in the case of the run: upper
// case with /U, lower case otherwise.
template <uint16_t N> void showTypedText(BoundedString<N> &text, bool upperCase) {
    if (upperCase)
        toUpperText(text);
    else
        toLowerText(text);
}

// A walk's typed start directory as shown: in the case of the run under
// the DOS limits and with /U; otherwise as the host spells it (Windows
// keeps the case a folder was made in), only its drive letter in lower case.
inline void showStartDir(PathText &dir, const RunOptions &options, bool masked) {
    if (kLongNames && !options.upperCase)
        platformSpellDirectory(dir);
    if (!kLongNames || options.upperCase)
        showTypedText(dir, options.upperCase);
    else if (dir.length >= 2 && dir.text[1] == ':')
        dir.text[0] = lowerAscii(dir.text[0]);
    maskControls(dir, masked);
}

// A name the platform returned, as shown: upper case with /U; otherwise
// lower case under the DOS limits and as the host spells it on a host with
// long names.
inline void showName(NameText &name, const DirEntry &entry, const RunOptions &options, bool masked) {
    name.assign(entry.name);
    if (options.upperCase)
        toUpperText(name);
    else if (!kLongNames)
        toLowerText(name);
    maskControls(name, masked);
}

#endif
