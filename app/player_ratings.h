// Player aggregation and the linear performance rating: from the games table
// to the player table, open and selected in work area 2.
#pragma once

// `threads` 0: as many as there are cores.
void aggregate_players(unsigned threads = 0);
// The same, game by game: the reference for the pass on all cores.
void aggregate_players_plain();
