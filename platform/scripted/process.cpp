// The scripted process: the command tail, the environment, the exit (a jump
// back to the test that started the run).
#include <csetjmp>
#include <string>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

// Gives the program its command line, environment and end from values held in the machine. The
// exit stores its code and then jumps, so it never returns to its caller.
void platformCommandTail(Text &tail) { tail.assign(TextView{machine.tail.data(), static_cast<uint16_t>(machine.tail.size()), false}); }

bool platformCommandWords(Text &words) {
    if (!machine.wordsGiven)
        return false;
    words.clear();
    for (const std::string &word : machine.words) {
        words.append(TextView{word.data(), static_cast<uint16_t>(word.size()), false});
        // Each word is closed by a NUL, the last one too: "a b" and "c" become "a b", NUL, "c",
        // NUL.
        words.append('\0');
    }
    return true;
}

void platformGetEnv(const char *name, Text &value) {
    value.clear();
    auto it = machine.env.find(name);
    if (it != machine.env.end())
        value.assign(TextView{it->second.data(), static_cast<uint16_t>(it->second.size()), false});
}

uint8_t platformEndAsked() {
    uint8_t code = machine.endAsked;
    // Cleared on reading, so one request is reported once.
    machine.endAsked = 0;
    return code;
}

void platformExit(uint8_t code) {
    record("exit " + std::to_string(code));
    machine.exitCode = code;
    std::longjmp(machine.exitPoint, 1);
}

const char *const *platformHelpLines() { return nullptr; }

const char *platformHelpCommand() { return nullptr; }
