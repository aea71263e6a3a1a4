// The run driver: the record of one run, which it owns and hands to each
// part by reference, and the run's sequence from the banner to the exit
// code (runMain, declared by the platform interface).
#ifndef VESKO_DRIVER_RUN_H
#define VESKO_DRIVER_RUN_H

#include "cmdline/cmdline.h"
#include "common/records.h"
#include "common/report_stream.h"
#include "common/run_end.h"
#include "common/screen.h"
#include "driver/scope.h"
#include "report/match.h"

// Everything the core keeps from one call to the next, zeroed at the start
// of every run: a run sees nothing of the one before it.
struct Run {
    ScreenState screen;            // the screen writer's progress line and line kept for a repaint
    RunEnd end;                    // the exit routine's
    CommandLine line;              // the tail, read once, and the tokenizer's texts
    SearchSpec specs[kSlotCount];  // raw: the tokenizer; the rest: prepareSpecs
    Text optionTokens[kSlotCount]; // the tokenizer and loadEnvOptions
    RunOptions options;            // resolveOptions
    ReportStream stream;           // the report's output
    Report report;                 // the report's totals, page, change target and work buffers
    ScopeState scope;              // the walk and the scopes' texts
};

// The record of the run that ran last, as it ended: for tests that run the
// program in-process and look into it afterwards.
const Run &lastRun();

#endif
