// The import split over the cores.  The file is cut into chunks; each chunk
// is scanned apart (its rows, and the tags its first lines give the row
// before it), and the chunks are merged in file order, so that the games
// table and any data-width error come out as the plain line-by-line import
// gives them.  From a chunk that would raise the data-width error on, the
// plain import reads the file, and raises it.
#pragma once

#include <cstddef>
#include <string>

#include "app/tournament_rating.h"

struct ImportOptions {
  std::size_t chunk_bytes = 0;         // 0: chosen from the file size and the cores
  std::size_t piece_bytes = 256u << 10;  // bytes read at once: a buffer that stays in the cache
  unsigned threads = 0;                // 0: every core
};

// What import_pgn_plain does.
void import_pgn_fast(const std::string& file_name, const ImportOptions& options = {});

// What import_pgn and then aggregate_players do, with the options also
// deciding the threads of the pass over the games; `counts` as
// performance_report fills it.
void import_and_aggregate(const std::string& file_name, RunCounts* counts, const ImportOptions& options);

// performance_report with the fast import's options chosen by the caller.
std::string performance_report_with(const std::string& file_name, const ImportOptions& options,
                                    RunCounts* counts = nullptr);

// The performance run on the plain path, the reference for the fast one.
std::string performance_report_plain(const std::string& file_name, RunCounts* counts = nullptr);
