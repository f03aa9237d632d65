// Realistic PGN files of a chosen size, for benchmarks and tests: games as an
// online database exports them, with the seven-tag roster, ratings, the
// usual extra tags and move text whose comments carry [%eval ...] and
// [%clk ...].  The same shape and seed always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

struct PgnShape {
  unsigned long games = 1000;
  unsigned long players = 100;
  bool crlf = false;  // CR LF line ends instead of LF
  std::uint64_t seed = 1;
};

// The whole file as one text (for small files).
std::string generated_pgn(const PgnShape& shape);

// Writes the file to `path`; false when it cannot be written.
bool write_generated_pgn(const std::string& path, const PgnShape& shape);
