// The performance run, step by step as PROCEDI makes it: import the games,
// aggregate the players, then four times rank, list to temp.txt and append
// the block; both tables are released when the run leaves, also by an error.
#include "app/performance_run.h"

#include "app/list_file.h"
#include "app/parallel_import.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/ranked_orders.h"
#include "app/report.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"

namespace {

void count_rows(unsigned long RunCounts::*which, RunCounts* counts) {
  if (counts) counts->*which = db_table()->row_count();
}

// The four lists of the player table, in the order of the report.  Each
// block holds the listing as this run wrote it to temp.txt, never the file
// read back, which others in a shared folder may have changed meanwhile.
std::string four_lists() {
  std::string report = empty_report(db_table()->row_count());
  const ListFileLock lock(kListFile);
  for (Ranking r : {BY_NAME, BY_ELO, BY_PERF, BY_DIFF}) {
    create_ranking(r);
    append_list_block(report, r, list_to_file(kListFile));
  }
  return report;
}

}  // namespace

ReleaseTablesOnExit::~ReleaseTablesOnExit() {
  db_close_all();
  db_drop(kGamesTable);
  db_drop(kPlayersTable);
}

std::string performance_report(const std::string& file_name, RunCounts* counts) {
  return performance_report_with(file_name, {}, counts);
}

std::string performance_report_with(const std::string& file_name, const ImportOptions& options, RunCounts* counts) {
  ReleaseTablesOnExit release;
  import_pgn_fast(file_name, options);
  count_rows(&RunCounts::games, counts);
  aggregate_players(options.threads);
  count_rows(&RunCounts::players, counts);
  return four_lists();
}

std::string performance_report_plain(const std::string& file_name, RunCounts* counts) {
  ReleaseTablesOnExit release;
  import_pgn_plain(file_name);
  count_rows(&RunCounts::games, counts);
  aggregate_players_plain();
  count_rows(&RunCounts::players, counts);
  return four_lists();
}
