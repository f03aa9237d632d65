// The performance run made by its steps, with the rows of both tables
// counted between them: how the benchmarks, the tests and the fuzz checks
// see how many games and players a run met, which the report alone does
// not tell.
#pragma once

#include <string>

#include "app/parallel_import.h"

struct RunCounts {
  unsigned long games = 0;
  unsigned long players = 0;
};

// The report of performance_report_with(file_name, *options), or of
// performance_report_plain(file_name) where `options` is null, and the
// counts of its two tables in *counts.  Run-time errors leave it as they
// leave the run.
std::string counted_report(const std::string& file_name, const ImportOptions* options, RunCounts* counts);
