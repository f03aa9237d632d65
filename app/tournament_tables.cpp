// The fields of the two tables of the run: the games table and the player
// table, in the order they are created with.
#include "app/tournament_rating.h"

#include "app/work_areas.h"

const std::vector<FieldDef>& games_fields() {
  static const std::vector<FieldDef> fields = {
      {"White", 'C', kNameWidth, 0}, {"Black", 'C', kNameWidth, 0}, {"Result", 'C', 10, 0},
      {"WhiteElo", 'N', 5, 0}, {"BlackElo", 'N', 5, 0},
  };
  return fields;
}

const std::vector<FieldDef>& players_fields() {
  static const std::vector<FieldDef> fields = {
      {"Player", 'C', kNameWidth, 0}, {"Games", 'N', 5, 0}, {"Sum", 'N', 9, 0},
      {"Elo", 'N', 5, 0},     {"Perf", 'N', 5, 0},  {"Diff", 'N', 5, 0},
  };
  return fields;
}

void open_games_table() {
  db_create(kGamesTable, games_fields());
  db_select("1");
  db_use(kGamesTable);
}
