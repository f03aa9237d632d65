// The performance run, step by step as PROCEDI makes it: import the games,
// aggregate the players, then four times rank, list to temp.txt and append
// the block; both tables are released when the run leaves, also by an error.
#include "app/performance_run.h"

#include <new>
#include <optional>

#include "app/list_file.h"
#include "app/parallel_import.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/ranked_orders.h"
#include "app/report.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"
#include "platform/worker_threads.h"

namespace {

constexpr Ranking kRankings[] = {BY_NAME, BY_ELO, BY_PERF, BY_DIFF};

std::size_t player_count() { return db_table() ? db_table()->row_count() : 0; }

}  // namespace

// The four lists of the player table, in the order of the report.  Each
// block holds the listing as this run wrote it to temp.txt, never the file
// read back, which others in a shared folder may have changed meanwhile.
std::string ranked_lists(unsigned threads) {
  // The aggregation closed the games table and nothing opens it again: its
  // rows, one table of the two, are given back before the report needs the
  // room.  Dropping it at the run's end then finds nothing.
  db_drop(kGamesTable);
  const std::size_t players = player_count();
  // A thread pays off from some tens of thousands of players on.
  threads = threads_for(players, 32768, threads);
  FullSizeReport full_size(players);
  const ListFileLock lock(kListFile);
  std::size_t at = 0;
  // The first list is formatted from the table, the others copied from it.
  std::optional<ListingCopier> first_list;
  for (Ranking r : kRankings) {
    create_ranking_on_all_cores(r, threads);
    std::string& report = full_size.wait();
    char* rows = place_list_block(report, at, r, listing_size(players));
    if (Table* t = db_table()) {
      if (first_list)
        first_list->copy(*t, rows, threads);
      else
        format_listing(*t, rows, threads);
      write_list_file(kListFile, std::string_view(rows, listing_size(players)));
      if (!first_list) first_list.emplace(*t, rows, threads);
      t->go_end();
    } else {
      write_list_file(kListFile, {});
    }
  }
  return std::move(full_size.wait());
}

std::string ranked_lists_plain() {
  std::string report = empty_report(player_count());
  const ListFileLock lock(kListFile);
  for (Ranking r : kRankings) {
    create_ranking(r);
    append_list_block(report, r, list_to_file(kListFile));
  }
  return report;
}

ReleaseTablesOnExit::~ReleaseTablesOnExit() {
  db_close_all();
  db_drop(kGamesTable);
  db_drop(kPlayersTable);
}

std::string performance_report(const std::string& file_name) { return performance_report_with(file_name, {}); }

namespace {

// The run's steps in order, inside one scope whose end releases both tables.
// An allocation refused in any step, on a worker thread too, is caught
// outside that scope, when the tables are gone and their memory is free for
// the error, its log entry and its box, and becomes the out-of-memory error
// of the step that was running.
template <class Import, class Aggregate, class List>
std::string run_steps(Import import, Aggregate aggregate, List list) {
  const char* step = "reading the games";
  try {
    ReleaseTablesOnExit release;
    import();
    step = "counting the players";
    aggregate();
    step = "listing the players";
    return list();
  } catch (const std::bad_alloc&) {
    raise_error(out_of_memory_error(step));
  }
}

}  // namespace

std::string performance_report_with(const std::string& file_name, const ImportOptions& options) {
  return run_steps([&] { import_pgn_fast(file_name, options); }, [&] { aggregate_players(options.threads); },
                   [&] { return ranked_lists(options.threads); });
}

std::string performance_report_plain(const std::string& file_name) {
  return run_steps([&] { import_pgn_plain(file_name); }, [] { aggregate_players_plain(); },
                   [] { return ranked_lists_plain(); });
}
