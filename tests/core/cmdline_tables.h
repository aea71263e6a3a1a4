// The tables and records a run of the command line keeps, for a test or a
// fuzz target to hold as its own: each file that includes this has its
// own, and every routine it runs starts them afresh.
#ifndef VESKO_TESTS_CORE_CMDLINE_TABLES_H
#define VESKO_TESTS_CORE_CMDLINE_TABLES_H

#include "cmdline/cmdline.h"
#include "report/paging.h"

namespace {

SearchSpec specTable[kSlotCount];
Text optionTable[kSlotCount];
CommandLine commandLine;
RunOptions runOptions;
PageState pageState;

inline void clearTables() {
    for (auto &s : specTable)
        s = SearchSpec();
    for (auto &o : optionTable)
        o.clear();
    runOptions = RunOptions();
    pageState = PageState();
}

// The command tail split into the tables, as a run's start does.
inline void tokenizeFresh() {
    clearTables();
    tokenizeCommandLine(commandLine, specTable, optionTable);
}

} // namespace

#endif
