// The pass over the games table, counted on every core.  The players are
// split into shares by the hash of their key, each share counted by one
// thread over all games in order, and the shares joined again in order of
// first appearance: the totals are those of the pass game by game.
#pragma once

#include <cstdint>
#include <vector>

#include "app/table.h"
#include "app/tournament_tables.h"

struct PlayerTotals {
  char name[kNameWidth];  // as first met
  std::int64_t elo;       // the rating of his first game
  std::int64_t games;
  std::int64_t sum;
};

// The totals of every player of the games table (its five fields), in order
// of first appearance.  False when some store of Games or Sum on the way
// would leave its field: the game-by-game pass must then run, to raise the
// data-width error where it arises.  `threads` 0: as many as there are cores.
bool tally_players(const Table& games, std::vector<PlayerTotals>& players, unsigned threads = 0);

// Appends the players to the selected player table, in their order, with
// Player, Elo, Games and Sum set.
void store_tally(const std::vector<PlayerTotals>& players);
