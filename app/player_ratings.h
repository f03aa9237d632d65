// Player aggregation and the linear performance rating: from the games table
// to the player table, open and selected in work area 2.
#pragma once

#include "app/keyed_hash.h"

// The look-up order and the tally find players through the keyed hash under
// `hash_key`; by default each call draws a fresh key, and no report depends
// on which.  `threads` 0: as many as there are cores.
void aggregate_players(unsigned threads = 0, const HashKey& hash_key = drawn_hash_key());
// The same, game by game: the reference for the pass on all cores.
void aggregate_players_plain(const HashKey& hash_key = drawn_hash_key());
