// The pass over the games table, counted on every core.  The players are
// split into shares by the keyed hash of their key, each share counted by
// one thread over all games in order, and their rows written to the player
// table in order of first appearance: the totals are those of the pass game
// by game.
#pragma once

#include <cstdint>

#include "app/keyed_hash.h"
#include "app/table.h"
#include "app/tournament_tables.h"

// Appends a row for every player of `games` (the games table) to `players`
// (the player table), in order of first appearance, with Player and Elo as
// first met and Games and Sum counted; Perf and Diff are left blank.  The
// players are told apart by the keyed hash under `hash_key`.  False, with
// `players` unchanged, when some store of Games or Sum on the way could
// leave its field (the bound is conservative): the game-by-game pass must
// then run, to raise the data-width error where it arises, if anywhere.
// `threads` 0: as many as the games pay for.
bool tally_players(const Table& games, Table& players, const HashKey& hash_key, unsigned threads = 0);

// The hash of a player key (25 bytes) by which the tally tells players
// apart: its high bits choose the share, its low bits the slot within it.
inline std::uint32_t tally_hash(const HashKey& hash_key, const char* player_key) {
  return static_cast<std::uint32_t>(keyed_hash_25(hash_key, player_key));
}

// The share, of `shares`, that counts the players of this hash.
inline unsigned share_of(std::uint32_t hash, unsigned shares) {
  return static_cast<unsigned>((std::uint64_t(hash) * shares) >> 32);
}
