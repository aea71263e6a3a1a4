// Fuzz target: the VESKO defaults and the resolution of the switches. The
// input is a command tail, optionally followed by a newline and the value
// of VESKO; the OptionTable, RunOptions and PageState must be what the
// model of the parity and precedence rules says.
#include <algorithm>

#include "fuzz/cmdline_model.h"
#include "platform/scripted/scripted.h"
#include "tests/core/cmdline_tables.h"

using namespace fuzz;

namespace {

struct Expected {
    std::vector<std::string> slots;
    RunOptions options;
    PageState page;
};

// Odd number of exactly equal slots.
bool modelGiven(const std::vector<std::string> &slots, const std::string &name) {
    int count = 0;
    for (const std::string &s : slots)
        count += s == name;
    return count % 2 == 1;
}

bool either(const std::vector<std::string> &slots, const char *letters) {
    return modelGiven(slots, std::string("-") + letters) || modelGiven(slots, std::string("/") + letters);
}

// Every blank ends a token, so doubled blanks leave empty slots.
void appendEnvTokens(std::vector<std::string> &slots, std::string value) {
    size_t slot = 0;
    while (slot < kSlotCount && !(slots[slot].empty() || slots[slot] == " "))
        ++slot;
    for (; slot < kSlotCount && !value.empty(); ++slot) {
        size_t blank = value.find(' ');
        slots[slot] = value.substr(0, blank);
        value = blank == std::string::npos ? std::string() : value.substr(blank + 1);
    }
}

Expected modelResolve(const TailModel &m, bool envSet, const std::string &env, bool &refused) {
    Expected e{};
    // --null counts among the command line's options only.
    bool namesForPrograms = kLongNames && std::find(m.options.begin(), m.options.end(), "--NULL") != m.options.end();
    e.slots = m.options;
    e.slots.resize(kSlotCount);
    RunOptions &o = e.options;
    o.ignoreEnv = either(e.slots, "I");
    std::string value = upper(env.substr(0, kTextCapacity));
    if (!o.ignoreEnv && envSet && !value.empty())
        appendEnvTokens(e.slots, value);
    const std::vector<std::string> &s = e.slots;
    o.deleteAsk = either(s, "D");
    o.deleteNoAsk = !o.deleteAsk && either(s, "DY");
    o.logToFile = either(s, "L");
    o.allDrives = either(s, "A");
    o.usePath = !o.allDrives && either(s, "P");
    o.includeDirs = either(s, "F");
    o.upperCase = either(s, "U");
    o.chdirFirst = either(s, "C1");
    o.chdirEach = !o.chdirFirst && either(s, "CD");
    o.archiveOnly = either(s, "Z");
    o.namesOnly = either(s, "N");
    o.compressedOnly = either(s, "K");
    // Its reader is a program: questions, pauses and the log are refused.
    refused = namesForPrograms && (o.deleteAsk || o.deleteNoAsk || o.chdirEach || either(s, "B") || o.logToFile);
    if (namesForPrograms)
        o.namesOnly = true;
    if (either(s, "B") && !o.logToFile) {
        e.page.rowLimit = 50;
        e.page.rowCount = 1;
        o.pageBreak = !o.deleteAsk && !o.deleteNoAsk;
    }
    return e;
}

std::string switches(const RunOptions &o) {
    const bool fields[] = {o.upperCase, o.allDrives,  o.includeDirs, o.usePath,     o.archiveOnly,
                           o.ignoreEnv, o.namesOnly,  o.pageBreak,   o.logToFile,      o.chdirEach,
                           o.chdirFirst, o.compressedOnly, o.deleteAsk, o.deleteNoAsk};
    std::string out;
    for (bool f : fields)
        out += f ? '1' : '0';
    return out;
}

void resolveRoutine() {
    tokenizeFresh();
    resolveOptions(optionTable, runOptions);
    pageStart(pageState, runOptions);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size), tail, env;
    bool envSet = false;
    splitLine(input, tail, env, envSet);
    tail = tail.substr(0, kTextCapacity);
    scripted::reset();
    scripted::addDrive('C');
    scripted::setCommandTail(tail);
    if (envSet)
        scripted::setEnv("VESKO", env);
    int code = scripted::runRoutine(resolveRoutine);

    TailModel m = modelTokenize(tail);
    bool refused = false;
    Expected e{};
    if (!m.ended)
        e = modelResolve(m, envSet, env, refused);
    expectEqual("exit code", m.ended || refused ? "1" : "-1", std::to_string(code));
    if (m.ended || refused)
        return 0; // what the tokenizer target checks, or --null refusing an option
    for (uint16_t i = 0; i < kSlotCount; ++i)
        expectEqual("OptionTable slot", e.slots[i], str(optionTable[i]));
    expectEqual("RunOptions (U A F P Z I N B L CD C1 K D DY)", switches(e.options), switches(runOptions));
    expectEqual("PageState", std::to_string(e.page.rowCount) + "/" + std::to_string(e.page.rowLimit),
                std::to_string(pageState.rowCount) + "/" + std::to_string(pageState.rowLimit));
    return 0;
}
