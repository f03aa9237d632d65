// The four rankings of the player table.  Each is one sort of all rows;
// equal keys keep row order (first appearance), in the descending rankings
// too.
#pragma once

enum Ranking : int { BY_NAME, BY_ELO, BY_PERF, BY_DIFF };

// Builds the order "ordinamento" for the ranking on the selected player
// table, makes it controlling and goes to its first row: one stable sort
// of the rows, the reference for the one below.
void create_ranking(Ranking ranking);

// The same order, its keys taken once from every row and sorted on
// `threads` threads (0: as many as the players pay for).
void create_ranking_on_all_cores(Ranking ranking, unsigned threads = 0);
