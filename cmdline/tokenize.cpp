#include "cmdline/cmdline.h"

#include "common/run_end.h"
#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

// On a host with long names "/usr/include/*.h" is an option to us, but a
// path to the user: a first part of more than two characters (no option has
// one) and a second slash, a dot or a wildcard behind it.
static bool looksLikeHostPath(TextView typed) {
    if (!kLongNames || typed.length < 2 || typed.data[0] != '/')
        return false;
    uint16_t part = 1;
    while (part < typed.length && typed.data[part] != '/')
        ++part;
    bool more = false;
    for (uint16_t i = 1; i < typed.length; ++i)
        more = more || typed.data[i] == '/' || typed.data[i] == '.' || typed.data[i] == '*' || typed.data[i] == '?';
    return part - 1 > 2 && more;
}

// Takes one token from the front of the tail: up to the next separator,
// which is removed with it.
static void takeToken(Text &tail, Text &token, char separator) {
    token.clear();
    uint16_t n = 0;
    while (n < tail.length && tail.at(n) != separator) {
        char c = tail.at(n);
        token.append(c);
        ++n;
    }
    tail.dropFirst(n < tail.length ? static_cast<uint16_t>(n + 1) : n);
}

static void dropLeadingSeparators(Text &tail, char separator) {
    uint16_t n = 0;
    while (n < tail.length && tail.at(n) == separator)
        ++n;
    tail.dropFirst(n);
}

[[noreturn]] static void reportSurplus(const char *kind) {
    conLineEnd();
    conText("Too many ");
    conText(kind);
    conText(" on the command line: at most 22; nothing was searched.");
    conLineEnd();
    endRun(1);
}

bool tailHasArgument(const CommandLine &line) {
    for (uint16_t i = 0; i < line.tail.length; ++i)
        if (static_cast<uint8_t>(line.tail.at(i)) > ' ')
            return true;
    return false;
}

bool isValidOption(TextView token) {
    if (token.length < 2)
        return false;
    if (kLongNames && textEquals(token, "--NULL"))
        return true;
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

// Shows the invalid-option screen and ends the run with exit code 1.
[[noreturn]] static void reportInvalidOption(CommandLine &line) {
    conLineEnd();
    conText("Command Line   : ");
    conText(line.tail.view());
    conLineEnd();
    conLineEnd();
    conText("Invalid Option : ");
    conText(line.token.view());
    conLineEnd();
    if (kLongNames && !line.pathLikeOption.empty())
        showPathHint(line.pathLikeOption.view(), line.words); // the words left are split no further: the run ends
    if (kLongNames)
        showHelpPointer();
    endRun(1);
}

void tokenizeCommandLine(CommandLine &line, SearchSpec (&specs)[kSlotCount], Text (&options)[kSlotCount]) {
    Text &words = line.words; // what is left to split
    Text &token = line.token;
    Text &pathLikeOption = line.pathLikeOption;
    platformCommandTail(line.tail);
    // Where the host has delimited the words (the shell, or cmd's quotes),
    // a word is one token at most: a blank inside it belongs to the name.
    char separator = '\0';
    if (!platformCommandWords(words)) {
        words.assign(line.tail);
        separator = ' ';
    }
    dropLeadingSeparators(words, separator);
    uint16_t nextOption = 0;
    uint16_t nextSpec = 0;
    while (!words.empty()) {
        char first = words.at(0);
        if (first == '/' || first == '-') {
            takeToken(words, token, separator);
            if (kLongNames)
                pathLikeOption.assign(token);
            toUpperAscii(token);
            if (nextOption == kSlotCount)
                reportSurplus("options");
            options[nextOption++].assign(token);
            if (!isValidOption(token.view())) {
                if (kLongNames && !looksLikeHostPath(pathLikeOption.view()))
                    pathLikeOption.clear();
                reportInvalidOption(line);
            }
        } else {
            takeToken(words, token, separator);
            if (nextSpec == kSlotCount)
                reportSurplus("file names");
            specs[nextSpec++].raw.assign(token);
        }
        dropLeadingSeparators(words, separator);
    }
}
