#include "app/tournament_rating.h"

#include "app/parallel_import.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/ranked_orders.h"
#include "app/report.h"
#include "app/work_areas.h"
#include "platform/memory_advice.h"

#include <algorithm>
#include <thread>

namespace {

void release_tables() {
  db_close_all();
  db_drop(kGamesTable);
  db_drop(kPlayersTable);
}

// The run around the step that fills both tables: the four lists into the
// report, then the tables released, also when an error leaves the run.
template <class FillTables>
std::string run(FillTables fill_tables) {
  std::string report;
  try {
    fill_tables();
    // The report's length is known: 846 bytes and 212 for each player.  Its
    // memory is made resident on all cores (platform/memory_advice.h).
    report.reserve(846 + 212 * std::size_t(db_table()->row_count()));
    populate_memory(report.data(), report.capacity(), std::max(1u, std::thread::hardware_concurrency()));
    const ListFileLock lock(kListFile);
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

}  // namespace

std::string performance_report(const std::string& file_name, RunCounts* counts) {
  return performance_report_with(file_name, {}, counts);
}

std::string performance_report_with(const std::string& file_name, const ImportOptions& options, RunCounts* counts) {
  return run([&] { import_and_aggregate(file_name, counts, options); });
}

std::string performance_report_plain(const std::string& file_name, RunCounts* counts) {
  return run([&] {
    import_pgn_plain(file_name);
    if (counts) counts->games = db_table()->row_count();
    aggregate_players_plain();
    if (counts) counts->players = db_table()->row_count();
  });
}
