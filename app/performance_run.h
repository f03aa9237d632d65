// The performance run's entry points beside performance_report
// (app/tournament_rating.h): the fast path with options of the caller's,
// the plain path it is held to, the run's last step, and the release of
// both tables.  A run is three steps: the import (import_pgn_fast or
// import_pgn_plain), the aggregation (aggregate_players or
// aggregate_players_plain) and the lists (ranked_lists or
// ranked_lists_plain); a caller that looks at the tables between them makes
// the steps itself.
#pragma once

#include <string>

#include "app/parallel_import.h"
#include "app/tournament_rating.h"

// performance_report with the fast import's options chosen by the caller;
// they also decide the threads of the pass over the games.
std::string performance_report_with(const std::string& file_name, const ImportOptions& options);

// The performance run on the plain path, the reference for the fast one.
std::string performance_report_plain(const std::string& file_name);

// The report of the selected player table: four times rank, list to
// temp.txt and the block, on `threads` threads (0: as many as the players
// pay for).  The rows are written straight into the report, sized ahead,
// and temp.txt from there.  The games table, closed by then, is dropped
// first.
std::string ranked_lists(unsigned threads = 0);
// The same, one row and one block at a time: the reference for the above.
std::string ranked_lists_plain();

// Closes every table and drops both tables of the run when it goes, also
// when an error leaves the scope: the fatal error path ends the process,
// but a caller that catches the error still gets a clean slate for the
// next run.
class ReleaseTablesOnExit {
 public:
  ReleaseTablesOnExit() = default;
  ~ReleaseTablesOnExit();
  ReleaseTablesOnExit(const ReleaseTablesOnExit&) = delete;
  ReleaseTablesOnExit& operator=(const ReleaseTablesOnExit&) = delete;
};
