#include "cmdline/cmdline.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

// The tail as DOS passed it, kept for the invalid-option screen.
static Text commandTail;

// Takes one token from the front of the tail: up to the next blank, which is
// removed with it.
static void takeToken(Text &tail, Text &token, bool upper) {
    token.clear();
    uint16_t n = 0;
    while (n < tail.length && tail.at(n) != ' ') {
        char c = tail.at(n);
        token.append(upper ? upperAscii(c) : c);
        ++n;
    }
    tail.dropFirst(n < tail.length ? static_cast<uint16_t>(n + 1) : n);
}

static void dropLeadingBlanks(Text &tail) {
    uint16_t n = 0;
    while (n < tail.length && tail.at(n) == ' ')
        ++n;
    tail.dropFirst(n);
}

[[noreturn]] static void reportSurplus(const char *kind) {
    conLineEnd();
    conText("Too many ");
    conText(kind);
    conText(" on the command line: at most 22; nothing was searched.");
    conLineEnd();
    terminate(1);
}

bool isValidOption(TextView token) {
    if (token.length < 2)
        return false;
    char letter = token.data[1];
    switch (letter) {
    case 'A': case 'B': case 'F': case 'I': case 'K': case 'L': case 'N': case 'P': case 'U': case 'Z':
        return token.length == 2;
    case 'C':
        return token.length >= 3 && (token.data[2] == 'D' || token.data[2] == '1');
    case 'D':
        return token.length == 2 || token.data[2] == 'Y';
    default:
        return false;
    }
}

void reportInvalidOption(TextView token) {
    conLineEnd();
    conText("Command Line   : ");
    conText(commandTail.view());
    conLineEnd();
    conLineEnd();
    conText("Invalid Option : ");
    conText(token);
    conLineEnd();
    terminate(1);
}

void tokenizeCommandLine(SearchSpec (&specs)[kSlotCount], Text (&options)[kSlotCount]) {
    static Text tail;
    static Text token;
    platformCommandTail(commandTail);
    tail.assign(commandTail);
    dropLeadingBlanks(tail);
    uint16_t nextOption = 0;
    uint16_t nextSpec = 0;
    while (!tail.empty()) {
        char first = tail.at(0);
        if (first == '/' || first == '-') {
            takeToken(tail, token, true);
            if (nextOption == kSlotCount)
                reportSurplus("options");
            options[nextOption++].assign(token);
            if (!isValidOption(token.view()))
                reportInvalidOption(token.view());
        } else {
            takeToken(tail, token, false);
            if (nextSpec == kSlotCount)
                reportSurplus("file names");
            specs[nextSpec++].raw.assign(token);
        }
        dropLeadingBlanks(tail);
    }
}
