// What the report shows of a name: the letter case of the run. Everything
// written (the header, the report, the progress line, the questions) is put
// into that case here and only here; the search is given names as typed or
// as the platform returned them, so that /U changes what is shown, never
// what is found. The terminal's masking of the characters it would obey is
// the platform's (platformWrite, consoleWrite): a file or a pipe gets the
// names byte for byte. Inline, so that VESKO.COM keeps only the steps its
// DOS rules use.
#ifndef VESKO_REPORT_SHOWN_H
#define VESKO_REPORT_SHOWN_H

#include "common/records.h"
#include "common/text.h"
#include "platform/platform.h"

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
inline void showStartDir(PathText &dir, const RunOptions &options) {
    if (kLongNames && !options.upperCase)
        platformSpellDirectory(dir);
    if (!kLongNames || options.upperCase)
        showTypedText(dir, options.upperCase);
    else if (dir.length >= 2 && dir.text[1] == ':')
        dir.text[0] = lowerAscii(dir.text[0]);
}

// A name the platform returned, as shown: upper case with /U; otherwise
// lower case under the DOS limits and as the host spells it on a host with
// long names.
inline void showName(NameText &name, const DirEntry &entry, const RunOptions &options) {
    name.assign(entry.name);
    if (options.upperCase)
        toUpperText(name);
    else if (!kLongNames)
        toLowerText(name);
}

#endif
