// What the report shows of a name: the letter case of the run and, on the
// terminal, control characters masked. Everything written (the header, the
// report, the progress line, the questions) is put into that form here and
// only here; the search is always given names as typed or as the platform
// returned them, so that /U changes what is shown, never what is found.
#ifndef VESKO_REPORT_SHOWN_H
#define VESKO_REPORT_SHOWN_H

#include "common/records.h"
#include "common/report_stream.h"

// True when the report goes to the terminal, where a name's control
// characters are masked (a host name may hold any of them, and none may
// move the cursor or start a line of its own). A file or a pipe gets the
// names byte for byte.
bool shownMasked(const ReportStream &report);

// A typed pattern as the header shows it: upper case with /U, lower case
// otherwise.
void showTypedPattern(PatternText &text, bool upperCase);

// A walk's typed start directory as shown: in the case of the run under
// the DOS limits and with /U; on a host with long names as the host spells
// it (Windows keeps the case a folder was made in), only its drive letter
// in lower case.
void showStartDir(PathText &dir, const RunOptions &options, bool masked);

// A name the platform returned, as shown: upper case with /U; otherwise
// lower case under the DOS limits and as the host spells it on a host with
// long names.
void showName(NameText &name, TextView hostName, const RunOptions &options, bool masked);

#endif
