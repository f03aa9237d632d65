#include "app/tournament_rating.h"

#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/ranked_orders.h"
#include "app/report.h"
#include "app/work_areas.h"

namespace {

void release_tables() {
  db_close_all();
  db_drop(kGamesTable);
  db_drop(kPlayersTable);
}

}  // namespace

std::string performance_report(const std::string& file_name, RunCounts* counts) {
  std::string report;
  try {
    import_pgn(file_name);
    if (counts) counts->games = db_table()->row_count();
    aggregate_players();
    if (counts) counts->players = db_table()->row_count();
    for (Ranking r : {BY_NAME, BY_ELO, BY_PERF, BY_DIFF}) {
      create_ranking(r);
      list_to_file(kListFile);
      append_list_block(report, r);
    }
  } catch (...) {
    // The fatal error path ends the process; a caller that catches the error
    // instead still gets a clean slate for the next run.
    release_tables();
    throw;
  }
  release_tables();
  return report;
}
