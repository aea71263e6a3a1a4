// Fuzz target: the full match line and the summary with its grouped digits,
// written through the scripted platform. The input gives the entry (attribute,
// packed or free-form date, size, name, directory), the run's case and the
// totals; each line must be the model's, with the column layout intact.
#include <algorithm>
#include <cinttypes>
#include <limits>

#include "common/report_stream.h"
#include "driver/summary.h"
#include "platform/utf8.h"
#include "fuzz/support.h"
#include "platform/scripted/scripted.h"
#include "report/list.h"
#include "search/search.h"

using namespace fuzz;

namespace {

struct Case {
    bool upperCase, deleting;
    DirEntry entry;
    FileDateTime when;
    std::string name, dir;
    FileSize startBytes;
    MatchCount count;
    FileSize bytes;
};
Case c;

std::string dec(int64_t v) { return std::to_string(v); }
std::string padded(const std::string &s, size_t width) { return std::string(width > s.size() ? width - s.size() : 0, ' ') + s; }
std::string twoDigits(uint16_t v) { return v < 10 ? "0" + dec(v) : dec(v); }

// A name is padded by the columns it takes on the screen (counted by the
// UTF-8 helpers, whose own tests check them): its bytes under DOS limits.
std::string modelLine() {
    uint16_t columns = textColumns(viewOf(c.name));
    std::string line = std::string(columns < 12 ? 12 - columns : 0, ' ') + c.name + " ";
    if (c.entry.attr & kAttrDirectory) {
        line += c.upperCase ? "   <DIR>      " : "   <dir>      ";
    } else {
        line += padded(dec(c.entry.size), 8) + " ";
        const char letters[] = "RHSA";
        const uint8_t bits[] = {kAttrReadOnly, kAttrHidden, kAttrSystem, kAttrArchive};
        for (int i = 0; i < 4; ++i)
            line += (c.entry.attr & bits[i]) ? (c.upperCase ? letters[i] : static_cast<char>(letters[i] + 32)) : ' ';
        line += " ";
    }
    const FileDateTime &t = c.when;
    line += twoDigits(t.month) + "/" + twoDigits(t.day) + "/" + padded(dec(t.year), 4) + " " + padded(dec(t.hour), 5) +
            ":" + twoDigits(t.min) + "  " + c.dir.substr(0, kPathCapacity) + "\r\n";
    return line;
}

bool digits(const std::string &line, size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i)
        if (i >= line.size() || line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

// The nominal columns, whenever every field fits its width.
void checkColumns(const std::string &line) {
    bool ascii = !kLongNames || std::all_of(c.name.begin(), c.name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    bool fits = ascii && c.name.size() <= 12 && (c.entry.attr & kAttrDirectory || (c.entry.size >= 0 && c.entry.size <= 99999999)) &&
                c.when.month < 100 && c.when.day < 100 && c.when.year < 10000 && c.when.min < 100;
    if (!fits)
        return;
    expectTrue("line length is 48 plus the path", line.size() == 48 + std::min<size_t>(c.dir.size(), kPathCapacity) + 2);
    expectTrue("name right-aligned in 12 columns", line.compare(12 - c.name.size(), c.name.size(), c.name) == 0 && line[12] == ' ');
    expectTrue("month in columns 28-29", digits(line, 27, 2) && line[29] == '/');
    expectTrue("day in columns 31-32", digits(line, 30, 2) && line[32] == '/');
    expectTrue("year and hour fields", line[37] == ' ' && line[42] >= '0' && line[42] <= '9' && line[43] == ':');
    expectTrue("minutes, then two blanks", digits(line, 44, 2) && line.compare(46, 2, "  ") == 0);
}

// Digits in groups of three from the right, commas between; the digits alone
// read back to the number.
void checkGrouped(const std::string &grouped, int64_t value) {
    std::string plain;
    for (char ch : grouped)
        if (ch != ',')
            plain += ch;
    expectEqual("grouped digits read back", dec(value), plain);
    if (value < 0)
        return;
    for (size_t i = 0; i < grouped.size(); ++i) {
        size_t fromRight = grouped.size() - i;
        expectTrue("comma at every fourth place from the right", (grouped[i] == ',') == (fromRight % 4 == 0));
    }
    expectTrue("no leading comma", grouped.empty() || grouped[0] != ',');
}

FileSize modelTotal() {
    if (c.entry.attr & kAttrDirectory)
        return c.startBytes;
    FileSize top = std::numeric_limits<FileSize>::max();
    if (c.entry.size > 0 && c.startBytes > top - c.entry.size)
        return top;
    return static_cast<FileSize>(c.startBytes + c.entry.size);
}

// What a run keeps of the report: the options, the stream, the report's part.
RunOptions runOptions;
ReportStream reportStream;
Report report;

void freshRun() {
    runOptions = RunOptions();
    reportStream = ReportStream();
    report = Report();
    reportAttach(report, runOptions, reportStream);
}

// The match line as a listing run writes it: the name and directory as the
// walk hands them over.
void lineRoutine() {
    freshRun();
    runOptions.upperCase = c.upperCase;
    report.totals.foundBytes = c.startBytes;
    reportOpen(reportStream, false, false);
    Match match{&c.entry, viewOf(c.dir), viewOf(c.dir), c.entry.name.view(), c.when, kCompressionNone, false};
    reportMatch(report, match);
    reportClose(reportStream);
}

void summaryRoutine() {
    freshRun();
    runOptions.deleteAsk = c.deleting;
    RunTotals &runTotals = report.totals;
    (c.deleting ? runTotals.deletedCount : runTotals.foundCount) = c.count;
    (c.deleting ? runTotals.deletedBytes : runTotals.foundBytes) = c.bytes;
    reportOpen(reportStream, false, false);
    writeSummary(reportStream, runOptions, runTotals);
    reportClose(reportStream);
}

void readCase(const uint8_t *data, size_t size) {
    Reader in{data, size};
    uint8_t f = in.byte();
    c.upperCase = f & 1;
    c.deleting = f & 2;
    c.entry = DirEntry();
    c.entry.attr = in.byte();
    c.entry.time = static_cast<uint32_t>(in.bytes(4));
    c.entry.size = static_cast<FileSize>(in.bytes(sizeof(FileSize)));
    // Free-form fields test the widths; packed ones what the walkers give.
    c.when = unpackDateTime(c.entry.time);
    if (f & 4)
        c.when = FileDateTime{static_cast<uint16_t>(in.bytes(2)), static_cast<uint16_t>(in.bytes(2)),
                              static_cast<uint16_t>(in.bytes(2)), static_cast<uint16_t>(in.bytes(2)),
                              static_cast<uint16_t>(in.bytes(2)), 0};
    // Totals start anywhere from 0 up: sizes may still be anything.
    c.startBytes = static_cast<FileSize>(in.bytes(sizeof(FileSize))) & std::numeric_limits<FileSize>::max();
    c.count = static_cast<MatchCount>(in.bytes(sizeof(MatchCount)));
    c.bytes = static_cast<FileSize>(in.bytes(sizeof(FileSize)));
    bool found;
    splitLine(in.rest(), c.name, c.dir, found);
    c.name = c.name.substr(0, kNameCapacity);
    c.entry.name.assign(viewOf(c.name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192)
        return 0;
    readCase(data, size);
    scripted::reset();
    scripted::addDrive('C');
    expectEqual("match line returns", "-1", std::to_string(scripted::runRoutine(lineRoutine)));
    std::string line = scripted::stdoutText();
    expectEqual("match line", modelLine(), line);
    checkColumns(line);
    expectEqual("foundBytes", dec(modelTotal()), dec(report.totals.foundBytes));

    scripted::reset();
    scripted::addDrive('C');
    expectEqual("summary returns", "-1", std::to_string(scripted::runRoutine(summaryRoutine)));
    std::string summary = scripted::stdoutText();
    std::string head = "\r\n", middle = c.deleting ? " file(s) deleted for " : " file(s) found occupying ";
    std::string end = c.deleting ? " total byte(s)\r\n" : " byte(s)\r\n";
    size_t mid = summary.find(middle);
    expectTrue("summary layout", summary.compare(0, 2, head) == 0 && mid != std::string::npos &&
                                     summary.size() >= end.size() &&
                                     summary.compare(summary.size() - end.size(), end.size(), end) == 0);
    checkGrouped(summary.substr(2, mid - 2), c.count);
    checkGrouped(summary.substr(mid + middle.size(), summary.size() - end.size() - mid - middle.size()), c.bytes);
    return 0;
}
