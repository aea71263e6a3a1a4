// The report on its way to a file or a pipe, in the console's code page,
// as cmd's own commands write theirs, so that type and for /f read it back.
#ifndef VESKO_PLATFORM_WIN32_CODEPAGE_H
#define VESKO_PLATFORM_WIN32_CODEPAGE_H

#include <stddef.h>

#include <string>

// The code page the redirected report is written in: the console's output
// code page; 0 (the report stays UTF-8) under 65001 or with no console.
unsigned reportCodePage();

// Appends the report's UTF-8 text, in code page `cp`, to `out`. A sequence
// cut at the end of `data` is held back for the next call. A character the
// code page cannot hold becomes a '?' for each column it takes on the
// screen, never a look-alike that could name another file; each line (or
// name of --null) that held one is counted once.
void encodeReport(unsigned cp, const char *data, size_t length, std::string &out);

// After the run: once, on the console, how many names of the report (lines
// that held one) showed '?' for what the code page could not hold.
// Nothing when there were none.
void noteReportSubstitutions();

#endif
