// generate_pgn FILE GAMES PLAYERS [lf|crlf] [SEED]
// Writes a realistic PGN file of GAMES games among PLAYERS players.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/pgn_generator.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6 || (argc >= 5 && std::strcmp(argv[4], "lf") != 0 && std::strcmp(argv[4], "crlf") != 0)) {
    std::fprintf(stderr, "usage: %s FILE GAMES PLAYERS [lf|crlf] [SEED]\n", argv[0]);
    return 2;
  }
  PgnShape shape;
  shape.games = std::strtoul(argv[2], nullptr, 10);
  shape.players = std::strtoul(argv[3], nullptr, 10);
  shape.crlf = argc >= 5 && std::strcmp(argv[4], "crlf") == 0;
  if (argc == 6) shape.seed = std::strtoull(argv[5], nullptr, 10);
  if (!write_generated_pgn(argv[1], shape)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
