// The tournament performance calculator: its routines and its two tables.
#pragma once

#include <string>
#include <vector>

#include "app/table.h"

// The games table "mem:partite": one row per line that holds "[White ".
inline const char kGamesTable[] = "mem:partite";
enum GamesField : int { GAME_WHITE, GAME_BLACK, GAME_RESULT, GAME_WHITE_ELO, GAME_BLACK_ELO };
const std::vector<FieldDef>& games_fields();
// Creates the games table empty and opens it in work area 1, the current
// work area from then on: where both imports begin.
void open_games_table();

// The player table "mem:performance": one row per player, in order of first
// appearance.
inline const char kPlayersTable[] = "mem:performance";
enum PlayersField : int { PLAYER_NAME, PLAYER_GAMES, PLAYER_SUM, PLAYER_ELO, PLAYER_PERF, PLAYER_DIFF };
const std::vector<FieldDef>& players_fields();

// The width of the name fields, White, Black and Player: the widest text
// field of either table.
inline constexpr int kNameWidth = 25;

// The routines: the start routine and the actions of the two buttons.
void MAIN();
void BROWSEFILE();
void PROCEDI();

// The performance run without the window: from a PGN file name to the report
// text.  Run-time errors leave it as a RunTimeException.  With `counts` it
// also tells how many games and players the run saw.
struct RunCounts {
  unsigned long games = 0;
  unsigned long players = 0;
};
std::string performance_report(const std::string& file_name, RunCounts* counts = nullptr);
