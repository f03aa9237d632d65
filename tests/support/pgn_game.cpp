// Builds the PGN text of one game from its names, result and ratings.
#include "support/pgn_game.h"

std::string pgn_game(const std::string& white, const std::string& black, const std::string& result, int white_elo,
                     int black_elo) {
  return "[White \"" + white + "\"]\r\n[Black \"" + black + "\"]\r\n[Result \"" + result + "\"]\r\n[WhiteElo \"" +
         std::to_string(white_elo) + "\"]\r\n[BlackElo \"" + std::to_string(black_elo) + "\"]\r\n\r\n1. e4 e5 " +
         result + "\r\n\r\n";
}
