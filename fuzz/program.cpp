// Fuzz target: whole runs of the program on the scripted platform, in a small
// fixed world (two drives, nested folders, hidden, read-only and compressed
// files, a volume label, PATH). The input gives the command tail, the VESKO
// value, the screen's height and the keys. Every run must end through the
// exit routine with a known code, write whole CR LF lines, count in its
// summary the match lines it wrote, and lose no file it was not told to delete.
#include <algorithm>
#include <set>

#include "driver/run.h"
#include "fuzz/support.h"
#include "platform/scripted/scripted.h"

using namespace fuzz;

namespace {

const char *const kFiles[] = {
    "C:\\A.TXT", "C:\\B.EXE", "C:\\H.SYS", "C:\\DOS\\EDIT.COM", "C:\\DOS\\RO.TXT",
    "C:\\DOS\\DEEP\\X\\Y\\Z.TXT", "C:\\DOS\\DEEP\\X\\LONGNAME.DAT", "D:\\TOOLS\\T.EXE", "D:\\README",
};

void buildWorld() {
    scripted::addDrive('C');
    scripted::addDrive('D', 2000000, 1000);
    scripted::setVolumeLabel('C', "SYSTEM");
    uint32_t t = scripted::dosTime(1994, 3, 28, 9, 45);
    scripted::addFile("C:\\A.TXT", 1234, kAttrArchive, t);
    scripted::addFile("C:\\B.EXE", 60, kAttrArchive, t, "MZ..PKLITE Copr.");
    scripted::addFile("C:\\H.SYS", 1, kAttrHidden | kAttrSystem, t);
    scripted::addDir("C:\\DOS", kAttrDirectory, t);
    scripted::addFile("C:\\DOS\\EDIT.COM", 70000, kAttrArchive, t, "MZ....LZ91");
    scripted::addFile("C:\\DOS\\RO.TXT", 10, kAttrReadOnly | kAttrArchive, t);
    scripted::addDir("C:\\DOS\\DEEP", kAttrDirectory | kAttrHidden, t);
    scripted::addDir("C:\\DOS\\DEEP\\X");
    scripted::addDir("C:\\DOS\\DEEP\\X\\Y");
    scripted::addFile("C:\\DOS\\DEEP\\X\\Y\\Z.TXT", 2147483000, 0, t);
    scripted::addFile("C:\\DOS\\DEEP\\X\\LONGNAME.DAT", 5, kAttrArchive, 0xFFFFFFFF);
    scripted::addDir("D:\\TOOLS");
    scripted::addFile("D:\\TOOLS\\T.EXE", 99, kAttrArchive, t, "LZ91PKLITE");
    scripted::addFile("D:\\README", 0, kAttrArchive, t);
    scripted::setCurrentDrive('C');
    scripted::setEnv("PATH", "C:\\DOS;D:\\TOOLS;;C:\\NOPE");
}

void setUp(const uint8_t *data, size_t size) {
    Reader in{data, size};
    uint8_t rows = in.byte();
    uint8_t typedAhead = in.byte() % 4;
    std::string rest = in.rest(), tail, env, keys;
    bool hasEnv = false, hasKeys = false;
    splitLine(rest, tail, rest, hasEnv);
    splitLine(rest, env, keys, hasKeys);
    scripted::reset();
    buildWorld();
    scripted::setScreenRows(rows % 4 == 0 ? 0 : rows % 4 == 1 ? 25 : rows % 4 == 2 ? 50 : rows / 4 + 1);
    scripted::setCommandTail(tail.substr(0, kTextCapacity));
    if (hasEnv)
        scripted::setEnv("VESKO", env);
    std::vector<uint8_t> codes(keys.begin(), keys.end());
    size_t ahead = std::min<size_t>(typedAhead, codes.size());
    scripted::pushKeys(std::vector<uint8_t>(codes.begin(), codes.begin() + ahead));
    scripted::answerKeys(std::vector<uint8_t>(codes.begin() + ahead, codes.end()));
}

// Every line feed ends a CR LF line end, and the text ends in one.
void checkLineEnds(const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            expectTrue("a line feed follows a carriage return", i > 0 && text[i - 1] == '\r');
    expectTrue("the report ends with a whole line", text.empty() || text.back() == '\n');
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

bool isSummary(const std::string &line) {
    return line.find(" file(s) found occupying ") != std::string::npos ||
           line.find(" file(s) deleted for ") != std::string::npos;
}

// The match lines: between the headers' empty line and the summary's, less
// the deletion confirmations that the log file receives.
void checkSummary(const std::vector<std::string> &report) {
    if (report.size() < 2 || !isSummary(report.back()))
        return;
    expectTrue("an empty line before the summary", report[report.size() - 2].empty());
    size_t first = 0;
    while (first < report.size() && !report[first].empty())
        ++first;
    long matches = 0;
    for (size_t i = first + 1; i + 2 < report.size(); ++i)
        matches += report[i].compare(0, 18, "----> File Deleted") != 0;
    long counted = deletionMode(lastRun().options) ? lastRun().report.totals.deletedCount : lastRun().report.totals.foundCount;
    expectEqual("count of the summary", std::to_string(counted), report.back().substr(0, report.back().find(' ')));
    if (!deletionMode(lastRun().options))
        expectEqual("summary counts the match lines", std::to_string(matches), std::to_string(counted));
}

void checkFiles() {
    long gone = 0;
    for (const char *f : kFiles)
        gone += !scripted::exists(f);
    // The log file, once created, is a file of C:\ too, and *.* finds it.
    gone += !scripted::callsStarting("create").empty() && !scripted::exists("C:\\VESKO.LOG");
    if (!deletionMode(lastRun().options))
        expectEqual("files lost in listing mode", "0", std::to_string(gone));
    else
        expectEqual("files gone are the files deleted", std::to_string(lastRun().report.totals.deletedCount), std::to_string(gone));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    setUp(data, size);
    int code = scripted::run();
    // 2: under the DOS limits the probe opens a path cut to 79 characters,
    // which may name no file.
    static const std::set<int> known = {0, 1, kErrFileNotFound, kErrPathNotFound, kErrInvalidDrive, kErrReadFault};
    if (!known.count(code))
        fail("exit code", "0, 1, 2, 3, 15 or 30", std::to_string(code));
    expectEqual("the cursor shape is given back", std::to_string(scripted::savedShapeAtStart()),
                std::to_string(scripted::cursorShape()));
    std::string report = lastRun().options.logToFile ? scripted::fileText("C:\\VESKO.LOG") : scripted::stdoutText();
    if (lastRun().options.namesForPrograms) {
        // --null: one name a match, each ended by a NUL, and nothing else.
        long names = static_cast<long>(std::count(report.begin(), report.end(), '\0'));
        expectTrue("the names end in a NUL", report.empty() || report.back() == '\0');
        expectTrue("no line end among the names", report.find("\r\n") == std::string::npos);
        if (code == 0)
            expectEqual("a name a match", std::to_string(lastRun().report.totals.foundCount), std::to_string(names));
        checkFiles();
        return 0;
    }
    checkLineEnds(scripted::stdoutText());
    checkLineEnds(report);
    checkSummary(lines(report));
    checkFiles();
    return 0;
}
