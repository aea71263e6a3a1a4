// Fuzz target: preparation of the typed file names and the header lines.
// The input is a flag byte (upper case, all drives, PATH, archive, compressed)
// followed by up to 22 typed file names, one per line. Every slot must
// keep its field invariants and match the model; the report must be the
// model's header lines exactly.
#include <algorithm>

#include "common/report_stream.h"
#include "common/text.h"
#include "driver/prepare.h"
#include "fuzz/support.h"
#include "platform/scripted/scripted.h"

using namespace fuzz;

namespace {

std::vector<std::string> typed;
RunOptions flags;

struct Prepared {
    std::string dir, name, ext, pattern;
};

// The case of the run on a host with long names is Unicode's, which the
// UTF-8 helpers' own tests check; the model borrows it.
std::string hostCase(const std::string &text, bool upperCase) {
    Text t;
    t.assign(viewOf(text));
    if (upperCase)
        toUpperText(t);
    else
        toLowerText(t);
    return str(t);
}

// A letter's other case may be longer (U+0287 is 2 bytes, its upper case
// U+A7B1 is 3): what no longer fits the pattern is cut at a character's edge.
std::string fitPattern(const std::string &converted) {
    TextView v = viewOf(converted);
    size_t end = 0;
    while (end < converted.size()) {
        Utf8Char c = decodeUtf8(v, static_cast<uint16_t>(end));
        size_t n = c.valid ? c.length : 1;
        if (end + n > kPatternCapacity)
            break;
        end += n;
    }
    return converted.substr(0, end);
}

// DOS cuts the name to 8 and the extension to 3 after its dot; a host with
// long names keeps both (up to the longest a host name can be), and a slash
// separates directories there too.
Prepared modelPrepare(const std::string &raw) {
    Prepared p;
    size_t cut = raw.find_last_of(kLongNames ? "\\:/" : "\\:");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    p.dir = raw.substr(0, std::min<size_t>(start, kSpecDirCapacity));
    if (kLongNames)
        std::replace(p.dir.begin(), p.dir.end(), '/', '\\');
    size_t dot = raw.find('.', start);
    p.name = raw.substr(start, std::min<size_t>((dot == std::string::npos ? raw.size() : dot) - start, kSpecNameCapacity));
    p.ext = dot == std::string::npos ? std::string() : raw.substr(dot, kSpecExtCapacity);
    if (p.ext.empty() || p.ext == ".")
        p.ext = ".*";
    if (p.name.empty())
        p.name = "*";
    if (p.dir.empty() || p.dir.back() != '\\')
        p.dir += '\\';
    std::string pattern = (p.name + p.ext).substr(0, kPatternCapacity);
    if (kLongNames)
        p.pattern = fitPattern(hostCase(pattern, flags.upperCase));
    else
        p.pattern = flags.upperCase ? upper(pattern) : lower(pattern);
    return p;
}

std::string modelHeaders() {
    std::string out;
    for (const std::string &raw : typed) {
        Prepared p = modelPrepare(raw);
        out += "Searching for " + p.pattern;
        if (flags.allDrives)
            out += " on all hard drives";
        else if (flags.searchPath)
            out += " in the PATH environment variable";
        else if (p.dir == "\\")
            out += " in all subdirectories";
        else
            out += " in " + p.dir;
        out += "\r\n";
    }
    if (typed.empty())
        return out;
    if (flags.archiveOnly)
        out += "Searching for set archive bit\r\n";
    if (flags.compressedOnly)
        out += "Searching for compressed files\r\n";
    return out + "\r\n";
}

void checkInvariants(const SearchSpec &s) {
    expectTrue("dir ends in a backslash", s.dir.length >= 1 && s.dir.last() == '\\');
    expectTrue("dir within its capacity", s.dir.length <= kSpecDirCapacity + 1);
    expectTrue("name of 1 to its capacity", s.name.length >= 1 && s.name.length <= kSpecNameCapacity);
    expectTrue("ext of 2 to its capacity, starting with a dot",
               s.ext.length >= 2 && s.ext.length <= kSpecExtCapacity && s.ext.at(0) == '.');
    // Upper and lower case of a UTF-8 letter may differ in length.
    expectTrue("pattern within its capacity, name and ext",
               s.pattern.length <= kPatternCapacity &&
                   (kLongNames || s.pattern.length == s.name.length + s.ext.length));
}

SearchSpec specTable[kSlotCount];
ReportStream reportStream;

void prepareRoutine() {
    for (auto &s : specTable)
        s = SearchSpec();
    for (size_t i = 0; i < typed.size(); ++i)
        specTable[i].raw.assign(viewOf(typed[i]));
    reportStream = ReportStream();
    reportOpen(reportStream, false);
    prepareSpecs(specTable, flags.upperCase);
    writeSearchHeaders(reportStream, specTable, flags);
    reportClose(reportStream);
}

void readInput(const uint8_t *data, size_t size) {
    Reader in{data, size};
    uint8_t f = in.byte();
    flags = RunOptions();
    flags.upperCase = f & 1;
    flags.allDrives = f & 2;
    flags.searchPath = f & 4;
    flags.archiveOnly = f & 8;
    flags.compressedOnly = f & 16;
    typed.clear();
    std::string rest = in.rest(), line;
    bool more = true;
    while (more && typed.size() < kSlotCount) {
        splitLine(rest, line, rest, more);
        // The tokenizer never stores an empty text, and the raw field cuts.
        if (!line.empty())
            typed.push_back(line.substr(0, decltype(SearchSpec::raw)::capacity));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    readInput(data, size);
    scripted::reset();
    scripted::addDrive('C');
    // A host with long names refuses a name longer than any host name.
    bool refused = false;
    for (const std::string &raw : typed) {
        size_t cut = raw.find_last_of("\\:/");
        size_t start = cut == std::string::npos ? 0 : cut + 1;
        refused = refused || (kLongNames && raw.size() - start > kNameCapacity);
    }
    expectEqual("exit code", refused ? "1" : "-1", std::to_string(scripted::runRoutine(prepareRoutine)));
    if (refused)
        return 0;
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        const SearchSpec &s = specTable[i];
        checkInvariants(s);
        Prepared p = modelPrepare(i < typed.size() ? typed[i] : std::string());
        expectEqual("dir", p.dir, str(s.dir));
        expectEqual("name", p.name, str(s.name));
        expectEqual("ext", p.ext, str(s.ext));
        expectEqual("pattern", p.pattern, str(s.pattern));
    }
    expectEqual("header lines", modelHeaders(), scripted::stdoutText());
    return 0;
}
