// The DOS process: the PSP's command tail and environment, the end of the
// process.
#include "platform/platform.h"
#include "platform/dos/machine.h"
#include "platform/dos/runtime.h"

using namespace dos;

enum : uint16_t { kPspEnvironment = 0x2C, kPspTailCount = 0x80, kPspTailText = 0x81 };

// The tail as the PSP held it at start: the PSP's tail shares its bytes with
// the default DTA, which a search through it would overwrite.
static char startTail[kTailCapacity];
static uint8_t startTailLength;

void dosKeepCommandTail() {
    uint16_t psp = ownSegment();
    uint8_t count = peekByte(psp, kPspTailCount);
    if (count > kTailCapacity)
        count = kTailCapacity;
    for (uint8_t i = 0; i < count; ++i)
        startTail[i] = static_cast<char>(peekByte(psp, static_cast<uint16_t>(kPspTailText + i)));
    startTailLength = count;
}

void platformCommandTail(Text &tail) { tail.assign(TextView{startTail, startTailLength, false}); }

bool platformCommandWords(Text &) { return false; }

// Looks up "NAME=" in the environment block, where DOS keeps the names in
// upper case; the block ends with an empty string.
void platformGetEnv(const char *name, Text &value) {
    value.clear();
    uint16_t env = peekWord(ownSegment(), kPspEnvironment);
    if (env == 0)
        return;
    uint16_t at = 0;
    while (peekByte(env, at) != 0) {
        uint16_t n = 0;
        while (name[n] != '\0' && peekByte(env, static_cast<uint16_t>(at + n)) == static_cast<uint8_t>(name[n]))
            ++n;
        bool found = name[n] == '\0' && peekByte(env, static_cast<uint16_t>(at + n)) == '=';
        if (found)
            at = static_cast<uint16_t>(at + n + 1);
        for (uint8_t c; (c = peekByte(env, at)) != 0; ++at)
            if (found)
                value.append(static_cast<char>(c));
        if (found)
            return;
        ++at;
    }
}

// DOS ends a run on Ctrl-Break itself, and has no pipe whose reader leaves.
uint8_t platformEndAsked() { return 0; }

void platformExit(uint8_t code) {
    Regs r = regs(static_cast<uint16_t>(0x4C00 | code));
    int21(r);
    for (;;) {
    }
}

const char *const *platformHelpLines() { return nullptr; }

const char *platformHelpCommand() { return nullptr; }
