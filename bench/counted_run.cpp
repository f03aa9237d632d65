// The performance run by its steps, counting its two tables.
#include "bench/counted_run.h"

#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/work_areas.h"

// The counts are read from db_table(), the current work area's table, right after each step. After
// the import that table is the games table; after aggregation it is the player table.
std::string counted_report(const std::string& file_name, const ImportOptions* options, RunCounts* counts) {
  ReleaseTablesOnExit release;
  if (options)
    import_pgn_fast(file_name, *options);
  else
    import_pgn_plain(file_name);
  counts->games = db_table()->row_count();
  if (options)
    aggregate_players(options->threads);
  else
    aggregate_players_plain();
  counts->players = db_table()->row_count();
  // The threads option steers both the aggregation and the lists. The plain path runs with no
  // options.
  return options ? ranked_lists(options->threads) : ranked_lists_plain();
}
