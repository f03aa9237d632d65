// generate_pgn FILE GAMES PLAYERS [lf|crlf] [SEED] [annotated|short|colliding]
// Writes a realistic PGN file of GAMES games among PLAYERS players;
// "annotated" puts a game of 2 MB of annotated moves in front of them,
// "short" makes them games of the five tags read and one move, "colliding"
// the same short games among players named to collide under a hash that a
// file can steer (bench/pgn_generator.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/pgn_generator.h"

int main(int argc, char** argv) {
  const bool eol_ok = argc < 5 || std::strcmp(argv[4], "lf") == 0 || std::strcmp(argv[4], "crlf") == 0;
  const char* kind = argc == 7 ? argv[6] : "";
  const bool kind_ok = argc < 7 || std::strcmp(kind, "annotated") == 0 || std::strcmp(kind, "short") == 0 ||
                       std::strcmp(kind, "colliding") == 0;
  if (argc < 4 || argc > 7 || !eol_ok || !kind_ok) {
    std::fprintf(stderr, "usage: %s FILE GAMES PLAYERS [lf|crlf] [SEED] [annotated|short|colliding]\n", argv[0]);
    return 2;
  }
  PgnShape shape;
  shape.games = std::strtoul(argv[2], nullptr, 10);
  shape.players = std::strtoul(argv[3], nullptr, 10);
  shape.crlf = argc >= 5 && std::strcmp(argv[4], "crlf") == 0;
  if (argc >= 6) shape.seed = std::strtoull(argv[5], nullptr, 10);
  if (std::strcmp(kind, "annotated") == 0) shape.front_game_bytes = 2ul << 20;
  if (std::strcmp(kind, "short") == 0 || std::strcmp(kind, "colliding") == 0) shape.short_games = true;
  if (std::strcmp(kind, "colliding") == 0) shape.colliding_names = true;
  if (!write_generated_pgn(argv[1], shape)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
