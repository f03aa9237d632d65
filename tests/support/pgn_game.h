// The PGN text of one game, for tests that build their files game by game.
#pragma once

#include <string>

// The five tags the run reads, each on its own CR LF line, then a line of
// moves that ends in the result.
std::string pgn_game(const std::string& white, const std::string& black, const std::string& result, int white_elo,
                     int black_elo);
