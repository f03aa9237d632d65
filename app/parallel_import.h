// The import split over the cores.  The file is cut into chunks; each chunk
// is scanned apart (its rows, the tags its first lines give the row before
// it, and its first assignment that does not fit), and the chunks are
// merged in file order, so that the games table and the data-width error
// come out as the plain line-by-line import gives them.  It holds no line
// whole, so a line of any length takes bounded memory.
#pragma once

#include <cstddef>
#include <string>

struct ImportOptions {
  std::size_t chunk_bytes = 0;         // 0: chosen from the file size and the cores
  std::size_t piece_bytes = 256u << 10;  // bytes read at once: a buffer that stays in the cache
  unsigned threads = 0;                // 0: every core
};

// What import_pgn_plain (app/pgn_import.h) does.
void import_pgn_fast(const std::string& file_name, const ImportOptions& options = {});
// The import as the run makes it: the fast path with the default options.
void import_pgn(const std::string& file_name);
