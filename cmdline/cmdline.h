// The command line: the tokenizer and its option check, the defaults of the
// VESKO variable, the resolution of the switches, and the usage screen.
#ifndef VESKO_CMDLINE_CMDLINE_H
#define VESKO_CMDLINE_CMDLINE_H

#include "common/records.h"

// What the tokenizer keeps of the command line: a part of the run's record.
struct CommandLine {
    Text tail;  // as the host passed it, read once for the run
    Text words; // what is left of it to split
    Text token; // the token being taken off
    // The invalid option as typed, when it looks like a host path (shown
    // with a hint on how to write that path).
    Text pathLikeOption;
};

// True when the tail holds a character above the blank.
bool tailHasArgument(const CommandLine &line);

// Reads the command tail into `line` and splits it (at blanks, or into the
// words the host delimits): option tokens (first character "/" or "-"),
// upper-cased, into the OptionTable; everything else, as typed, into the raw
// texts of the SpecTable. Ends the run at the first invalid option, and when
// a kind has more tokens than its table has slots.
void tokenizeCommandLine(CommandLine &line, SearchSpec (&specs)[kSlotCount], Text (&options)[kSlotCount]);

// The form check of one upper-cased option token.
bool isValidOption(TextView token);

// Appends the tokens of the VESKO variable behind the command line's.
void loadEnvOptions(Text (&options)[kSlotCount]);

// Loads the defaults of the VESKO variable behind the tokens of the command
// line unless /I is given, then sets the switches from the table.
void resolveOptions(Text (&options)[kSlotCount], RunOptions &o);

// The line of the invalid-option screen for an option that is a host path
// to the user (/usr/include/*.h): how to write it as a file name.
// `name` is room for the name written.
void showPathHint(TextView typed, Text &name);

// The line of the invalid-option screen that names the host's help command,
// where it has one.
void showHelpPointer();

// Shows the syntax and the options; ends the run with exit code 0.
[[noreturn]] void showUsage();

#endif
