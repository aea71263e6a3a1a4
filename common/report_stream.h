// The ReportStream: the report's text output, VESKO.LOG or standard output.
// Lines end in CR LF. Output goes out in blocks of kReportBlockSize; a stream
// that writes to the screen is flushed at every line end instead, so that it
// interleaves rightly with the Console (whose writes all fall between lines).
// Every write applies the I/O failure rule: a failure ends the run. What is
// written is never taken back: a line that may wait for a pause is built
// whole before it is written (report/matchline.h).
#ifndef VESKO_COMMON_REPORT_H
#define VESKO_COMMON_REPORT_H

#include "platform/text.h"
#include "platform/platform.h"

enum ReportState : uint8_t { kReportNotOpen = 0, kReportOpen = 1, kReportClosed = 2 };

struct ReportStream {
    ReportState state;
    bool toLogFile;
    bool flushEachLine;
    bool forPrograms; // --null: a program reads it, and takes every text for a name
    FileHandle handle;
    uint32_t used;
    char buffer[kReportBlockSize];
};

// The log file's bare name, created in the current directory.
extern const char kLogFileName[];

// Opens the stream: the log file (created or truncated) or standard output,
// for a program to read with `forPrograms`. From then on the exit routine
// closes it, however the run ends.
void reportOpen(ReportStream &stream, bool toLogFile, bool forPrograms);

void reportText(ReportStream &stream, TextView text);
void reportText(ReportStream &stream, const char *literal);
void reportChar(ReportStream &stream, char c);
void reportBlanks(ReportStream &stream, uint16_t count);
void reportLineEnd(ReportStream &stream);
void reportEmptyLine(ReportStream &stream); // an empty line: just a line end

// Writes what is pending now, by the I/O failure rule: a file is deleted
// only once its line has reached the report, so that a report cut short by a
// failed write still names every file the run removed.
void reportFlush(ReportStream &stream);

// Writes what is pending and closes; nothing happens unless the stream is open.
void reportClose(ReportStream &stream);

// Writes what is pending (standard output only: keeps a later message on the
// same output in order). Failures are ignored: the run is already ending.
void reportFlushQuietly(ReportStream &stream);

#endif
