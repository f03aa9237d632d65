// Realistic PGN files of a chosen size, for benchmarks and tests: games as an
// online database exports them, with the seven-tag roster, ratings, the
// usual extra tags and move text whose comments carry [%eval ...] and
// [%clk ...].  The same shape and seed always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PgnShape {
  unsigned long games = 1000;
  unsigned long players = 100;
  bool crlf = false;  // CR LF line ends instead of LF
  std::uint64_t seed = 1;
  // A game of about this many bytes of annotated move text before the
  // others, which makes the file's first chunk hold few rows; 0: none.
  unsigned long front_game_bytes = 0;
  // Games of the five tags read and one move, about 100 bytes each.
  bool short_games = false;
  // Players named by colliding_names, in place of the usual names: the same
  // games and ratings otherwise.
  bool colliding_names = false;
};

// `count` distinct names of 25 bytes that all share one value of the
// unkeyed hash that once spread the players (an attacker's model of it):
// each name is its own player key, and holds no byte that a name on a tag
// line cannot hold (CR, LF, 0, '"', '[', A to Z) and no blank at the end.
std::vector<std::string> colliding_names(unsigned long count);

// The whole file as one text (for small files).
std::string generated_pgn(const PgnShape& shape);

// Writes the file to `path`; false when it cannot be written.
bool write_generated_pgn(const std::string& path, const PgnShape& shape);
