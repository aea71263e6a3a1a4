#include "common/report_stream.h"

#include "common/run_end.h"
#include "common/screen.h"

const char kLogFileName[] = "VESKO.LOG";

static const char *placeOf(const ReportStream &stream) {
    return stream.toLogFile ? "writing VESKO.LOG" : "writing standard output";
}

static IoStatus writePending(ReportStream &stream) {
    IoStatus status = kIoOk;
    if (stream.used > 0)
        status = platformWrite(stream.handle, stream.buffer, stream.used);
    // Emptied even after a failed write: ioFailure and the exit routine flush again, and would
    // otherwise send the same bytes twice.
    stream.used = 0;
    return status;
}

static void flush(ReportStream &stream) {
    IoStatus status = writePending(stream);
    if (status != kIoOk)
        ioFailure(status, placeOf(stream));
}

void reportOpen(ReportStream &stream, bool toLogFile, bool forPrograms) {
    stream.toLogFile = toLogFile;
    stream.forPrograms = forPrograms;
    stream.used = 0;
    if (toLogFile) {
        IoStatus status = platformCreate(textOf(kLogFileName), stream.handle);
        if (status != kIoOk)
            ioFailure(status, "creating VESKO.LOG");
    } else {
        stream.handle = platformStdout();
    }
    stream.flushEachLine = platformIsConsole(stream.handle);
    stream.state = kReportOpen;
    closeAtExit(stream);
}

void reportChar(ReportStream &stream, char c) {
    // On the screen the report's text takes the place of the progress line.
    if (stream.flushEachLine && conProgressStanding())
        conClearProgress();
    if (stream.used == sizeof stream.buffer)
        flush(stream);
    stream.buffer[stream.used++] = c;
}

void reportText(ReportStream &stream, TextView text) {
    for (uint16_t i = 0; i < text.length; ++i)
        reportChar(stream, text.data[i]);
}

void reportText(ReportStream &stream, const char *literal) { reportText(stream, textOf(literal)); }

void reportBlanks(ReportStream &stream, uint16_t count) {
    while (count-- > 0)
        reportChar(stream, ' ');
}

void reportLineEnd(ReportStream &stream) {
    // On the screen a line end goes out as a write of its own, the one text
    // whose CR LF the platform passes: a CR or LF in a name is masked.
    if (stream.flushEachLine)
        flush(stream);
    reportChar(stream, '\r');
    reportChar(stream, '\n');
    if (stream.flushEachLine)
        flush(stream);
}

void reportEmptyLine(ReportStream &stream) { reportLineEnd(stream); }

void reportFlush(ReportStream &stream) {
    if (stream.state == kReportOpen)
        flush(stream);
}

void reportClose(ReportStream &stream) {
    if (stream.state != kReportOpen)
        return;
    stream.state = kReportClosed; // a failure below must not close it twice
    flush(stream);
    // Standard output is flushed but left open.
    if (stream.toLogFile) {
        IoStatus status = platformClose(stream.handle);
        if (status != kIoOk)
            ioFailure(status, "closing VESKO.LOG");
    }
}

// Drops the status instead of calling ioFailure, which itself calls this and would recurse.
void reportFlushQuietly(ReportStream &stream) {
    if (stream.state == kReportOpen)
        writePending(stream);
}
