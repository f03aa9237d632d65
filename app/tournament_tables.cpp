// The fields of the two tables of the run as the Table constructor takes
// them, and the games table's creation, where both imports begin.
#include "app/tournament_tables.h"

#include "app/work_areas.h"

const std::vector<FieldDef>& games_fields() {
  static const std::vector<FieldDef> fields(kGamesFields.begin(), kGamesFields.end());
  return fields;
}

const std::vector<FieldDef>& players_fields() {
  static const std::vector<FieldDef> fields(kPlayersFields.begin(), kPlayersFields.end());
  return fields;
}

void open_games_table() {
  db_create(kGamesTable, games_fields());
  db_select("1");
  db_use(kGamesTable);
}
