// Player aggregation and the linear performance rating: from the games table
// to the player table, open and selected in work area 2.
#pragma once

// `threads` 0: as many as there are cores.
void aggregate_players(unsigned threads = 0);
// The same, game by game: the reference for the pass on all cores.
void aggregate_players_plain();

// Its three stretches, for a caller that makes the pass over the games
// another way: the player table created and opened in work area 2 with its
// look-up order; the pass over the games table, which it then closes; Perf
// and then Diff of every row, the player table selected.
void open_player_table();
void credit_all_games();
void rate_players();
