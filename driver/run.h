// The run driver: the record of one run, which it owns and hands to each
// part by reference, and the run's sequence from the banner to the exit
// code (runMain, declared by the platform interface).
#ifndef VESKO_DRIVER_RUN_H
#define VESKO_DRIVER_RUN_H

#include "common/records.h"
#include "common/report_stream.h"
#include "report/match.h"

struct Run {
    SearchSpec specs[kSlotCount]; // raw: the tokenizer; the rest: prepareSpecs
    Text optionTokens[kSlotCount]; // the tokenizer and loadEnvOptions
    RunOptions options;            // resolveOptions
    ReportStream stream;           // the report's output
    MatchSink report;              // the totals, the page, the change target, the last key
};

// The record of the run that ran last, as it ended: for tests that run the
// program in-process and look into it afterwards.
const Run &lastRun();

#endif
