// Fuzz target: preparation of the typed file names and the header lines.
// The input is a flag byte (upper case, all drives, PATH, archive, compressed)
// followed by up to 22 typed file names, one per line. Every slot must
// keep its field invariants and match the model; the report must be the
// model's header lines exactly. The search key must find the same names
// whatever the case of the run (with /U and without), and every name typed
// whole must find itself.
#include <algorithm>

#include "common/report_stream.h"
#include "driver/prepare.h"
#include "fuzz/support.h"
#include "fuzz/unicode_model.h"
#include "platform/namematch.h"
#include "platform/scripted/scripted.h"

using namespace fuzz;

namespace {

std::vector<std::string> typed;
RunOptions flags;

struct Prepared {
    std::string dir, name, ext, pattern;
};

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

// A host with long names keeps runs of more than two `*` as two, and runs
// of `?` longer than the longest name as that long: they match the same.
std::string mergeWildcards(const std::string &part) {
    std::string out;
    size_t stars = 0, marks = 0;
    for (char c : part) {
        stars = c == '*' ? stars + 1 : 0;
        marks = c == '?' ? marks + 1 : 0;
        if (stars <= 2 && marks <= kNameUnitLimit)
            out += c;
    }
    return out;
}

// DOS cuts the name to 8 and the extension to 3 after its dot; a host with
// long names keeps both, and a slash separates directories there too.
Prepared modelPrepare(const std::string &raw) {
    Prepared p;
    size_t cut = raw.find_last_of(kLongNames ? "\\:/" : "\\:");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    p.dir = raw.substr(0, std::min<size_t>(start, kSpecDirCapacity));
    if (kLongNames)
        std::replace(p.dir.begin(), p.dir.end(), '/', '\\');
    size_t dot = raw.find('.', start);
    size_t nameEnd = dot == std::string::npos ? raw.size() : dot;
    if (kLongNames) {
        p.name = mergeWildcards(raw.substr(start, nameEnd - start));
        p.ext = dot == std::string::npos ? std::string() : mergeWildcards(raw.substr(dot));
    } else {
        p.name = raw.substr(start, std::min<size_t>(nameEnd - start, 8));
        p.ext = dot == std::string::npos ? std::string() : raw.substr(dot, 4);
    }
    if (p.ext.empty() || p.ext == ".")
        p.ext = ".*";
    if (p.name.empty())
        p.name = "*";
    if (p.dir.empty() || p.dir.back() != '\\')
        p.dir += '\\';
    // The key is the name as typed; DOS compares in upper case, and there
    // it takes the case of the run as it always has.
    p.pattern = p.name + p.ext;
    if (!kLongNames)
        p.pattern = flags.upperCase ? upper(p.pattern) : lower(p.pattern);
    return p;
}

// What the header shows of the key: upper case with /U, lower otherwise.
std::string shownPattern(const std::string &key) { return fitPattern(modelCase(key, flags.upperCase)); }

// Refused: a directory level, or the fixed characters of the name part (all
// but wildcards and the dots with only wildcards and dots behind them),
// longer than the longest host name; or more wildcards than a key holds.
size_t modelUnits(const std::string &text) {
    if (!kNameUnitsUtf16)
        return text.size();
    size_t units = 0;
    for (uint16_t at = 0; at < text.size();) {
        Utf8Char c = decodeUtf8(viewOf(text), at);
        units += c.valid && c.code > 0xFFFF ? 2 : 1;
        at = static_cast<uint16_t>(at + c.length);
    }
    return units;
}

bool modelRefused(const std::string &raw) {
    if (!kLongNames)
        return false;
    size_t cut = raw.find_last_of("\\:/");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    size_t level = 0; // each directory level: up to a separator of the directory part
    for (size_t i = 0; i < start; ++i) {
        if (raw[i] == '\\' || raw[i] == '/' || raw[i] == ':') {
            if (modelUnits(raw.substr(level, i - level)) > kNameUnitLimit)
                return true;
            level = i + 1;
        }
    }
    std::string name = raw.substr(start);
    size_t tail = name.find_last_not_of("*?.");
    tail = tail == std::string::npos ? 0 : tail + 1;
    std::string fixed;
    for (size_t i = 0; i < tail; ++i)
        if (name[i] != '*' && name[i] != '?')
            fixed += name[i];
    if (modelUnits(fixed) > kNameUnitLimit)
        return true;
    Prepared p = modelPrepare(raw);
    return p.name.size() > kSpecNameCapacity || p.ext.size() > kSpecExtCapacity || p.pattern.size() > kPatternCapacity;
}

std::string modelHeaders() {
    std::string out;
    for (const std::string &raw : typed) {
        Prepared p = modelPrepare(raw);
        out += "Searching for " + shownPattern(p.pattern);
        if (flags.allDrives)
            out += " on all hard drives";
        else if (flags.usePath)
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
    expectTrue("pattern within its capacity, name and ext",
               s.pattern.length <= kPatternCapacity && s.pattern.length == s.name.length + s.ext.length);
}

SearchSpec specTable[kSlotCount];
ReportStream reportStream;

void prepareRoutine() {
    for (auto &s : specTable)
        s = SearchSpec();
    for (size_t i = 0; i < typed.size(); ++i)
        specTable[i].raw.assign(viewOf(typed[i]));
    reportStream = ReportStream();
    reportOpen(reportStream, false, false);
    prepareSpecs(specTable, flags.upperCase);
    writeSearchHeaders(reportStream, specTable, flags);
    reportClose(reportStream);
}

std::vector<std::string> preparedKeys() {
    std::vector<std::string> keys;
    for (const SearchSpec &s : specTable)
        keys.push_back(str(s.pattern));
    return keys;
}

bool keyMatches(const std::string &key, const std::string &name) {
    NamePattern compiled;
    expectTrue("the key compiles", compileNamePattern(viewOf(key), compiled));
    if (!kLongNames) // the DOS search: the 8.3 fields of the key
        return dosNameMatches(patternFields(viewOf(key)), viewOf(name));
    return namePatternMatches(compiled, viewOf(name));
}

// The names to try a key on: the typed name itself, its upper and lower
// case, and its fold.
std::vector<std::string> namesToTry(const std::string &raw) {
    size_t cut = raw.find_last_of(kLongNames ? "\\:/" : "\\:");
    std::string name = raw.substr(cut == std::string::npos ? 0 : cut + 1);
    std::vector<std::string> names = {name, modelCase(name, true), modelCase(name, false)};
    std::string folded;
    TextView view = viewOf(name);
    for (uint16_t at = 0; at < name.size();) {
        Utf8Char c = decodeUtf8(view, at);
        char bytes[4];
        if (c.valid && kLongNames)
            folded.append(bytes, encodeUtf8(modelFold(c.code), bytes));
        else
            folded += name[at];
        at = static_cast<uint16_t>(at + c.length);
    }
    names.push_back(folded);
    return names;
}

void readInput(const uint8_t *data, size_t size) {
    Reader in{data, size};
    uint8_t f = in.byte();
    flags = RunOptions();
    flags.upperCase = f & 1;
    flags.allDrives = f & 2;
    flags.usePath = f & 4;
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
    // A host with long names refuses a name that no host name can match.
    bool refused = false;
    for (const std::string &raw : typed)
        refused = refused || modelRefused(raw);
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

    // The case of the run changes what is shown, never what is found: the
    // keys of the other case find the same names (the typed one, its upper
    // and lower case, its fold). And a name typed whole finds itself (on DOS
    // where it fits 8.3).
    std::vector<std::string> keys = preparedKeys();
    flags.upperCase = !flags.upperCase;
    scripted::reset();
    scripted::addDrive('C');
    expectEqual("exit code in the other case", "-1", std::to_string(scripted::runRoutine(prepareRoutine)));
    std::vector<std::string> otherKeys = preparedKeys();
    for (size_t i = 0; i < typed.size(); ++i) {
        for (const std::string &name : namesToTry(typed[i])) {
            if (name.empty() || name.size() > kNameCapacity || (!kLongNames && !nameFitsDos(viewOf(name))))
                continue;
            bool found = keyMatches(keys[i], name);
            if (found != keyMatches(otherKeys[i], name))
                fail(("the key of \"" + shown(typed[i]) + "\" with /U and without, on \"" + shown(name) + "\"").c_str(),
                     found ? "match" : "no match", found ? "no match" : "match");
        }
        std::string name = namesToTry(typed[i])[0];
        // Under DOS "." and ".." are the directory's own entries, which
        // DOS's fields never match as typed.
        bool whole = typed[i] == name && !name.empty() && name.size() <= kNameCapacity &&
                     (kLongNames || (nameFitsDos(viewOf(name)) && name != "." && name != ".."));
        if (whole && !keyMatches(keys[i], name))
            fail(("the name \"" + shown(name) + "\" typed whole").c_str(), "found", "not found");
    }
    return 0;
}
