// The four rankings of the player table.  Each is one stable sort of all
// rows; equal keys keep row order (first appearance), in the descending
// rankings too.
#pragma once

enum Ranking : int { BY_NAME, BY_ELO, BY_PERF, BY_DIFF };

// Builds the order "ordinamento" for the ranking on the selected player
// table, makes it controlling and goes to its first row.
void create_ranking(Ranking ranking);
