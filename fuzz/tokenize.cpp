// Fuzz target: the command-tail tokenizer with its option check. The input
// is the command tail; the tables, the exit code and the invalid-option
// screen must be what the model of the rules says.
#include "cmdline/cmdline.h"
#include "fuzz/cmdline_model.h"
#include "platform/scripted/scripted.h"

using namespace fuzz;

static SearchSpec specTable[kSlotCount];
static Text optionTable[kSlotCount];
static CommandLine commandLine;

static void tokenizeRoutine() {
    for (auto &s : specTable)
        s = SearchSpec();
    for (auto &o : optionTable)
        o.clear();
    tokenizeCommandLine(commandLine, specTable, optionTable);
}

static void checkTables(const TailModel &m) {
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        std::string spec = i < m.specs.size() ? m.specs[i] : std::string();
        std::string option = i < m.options.size() ? m.options[i] : std::string();
        expectEqual("raw text of a SpecTable slot", spec, str(specTable[i].raw));
        expectEqual("token of an OptionTable slot", option, str(optionTable[i]));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    // The platform hands the core at most one working tail.
    std::string tail = input.substr(0, kTextCapacity);
    scripted::reset();
    scripted::addDrive('C');
    scripted::setCommandTail(tail);
    int code = scripted::runRoutine(tokenizeRoutine);

    TailModel m = modelTokenize(tail);
    expectEqual("exit code", m.ended ? "1" : "-1", std::to_string(code));
    checkTables(m);
    if (!m.invalid.empty()) {
        const std::string &screen = scripted::transcript();
        std::string message = "\nCommand Line   : " + tail + "\n\nInvalid Option : " + m.invalid + "\n";
        expectTrue("invalid-option screen names the tail and the token", screen.find(message) != std::string::npos);
    }
    expectEqual("nothing on standard output", "", scripted::stdoutText());
    return 0;
}
