// The aggregation pass, game by game or through the tally on all cores, and
// the Perf and Diff of every player.
#include "app/player_ratings.h"

#include <optional>

#include "app/game_contribution.h"
#include "app/player_key.h"
#include "app/player_tally.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"

namespace {

// The key of Ordine_Alfabetico for one row of the player table.
void player_row_key(const Table& table, std::uint32_t row, char* out) {
  player_key(table.text(row, PLAYER_NAME).data(), out);
}

// The fields of the current game, taken before the player table is touched.
// They view the games table's rows, which nothing changes during the pass.
struct Game {
  std::string_view white, black, result;
  std::int64_t white_elo, black_elo;
};

Game current_game() {
  return {field_get_text(GAME_WHITE), field_get_text(GAME_BLACK), field_get_text(GAME_RESULT),
          field_get_number(GAME_WHITE_ELO), field_get_number(GAME_BLACK_ELO)};
}

// Finds the player or appends his row, then counts the game: Games first,
// then Sum, so that a Games out of range is reported before a Sum.
void credit(std::string_view name, std::int64_t rating, std::string_view result, bool white, std::int64_t opponent) {
  char key[kNameWidth];
  player_key(name.data(), key);
  if (!db_seek(std::string_view(key, kNameWidth))) {
    db_append_blank();
    field_put(PLAYER_NAME, name);
    field_put(PLAYER_ELO, Number::integer(rating));
  }
  field_put(PLAYER_GAMES, Number::integer(field_get_number(PLAYER_GAMES) + 1));
  if (std::optional<std::int64_t> amount = contribution(result, white, opponent))
    field_put(PLAYER_SUM, Number::integer(field_get_number(PLAYER_SUM) + *amount));
}

// The player table created and opened in work area 2 with its look-up order.
void open_player_table(const HashKey& hash_key) {
  db_create(kPlayersTable, players_fields());
  db_select("2");
  db_use(kPlayersTable);
  db_table()->create_lookup_order("Ordine_Alfabetico", "lower(FIELD->Player)", player_row_key, kNameWidth,
                                  hash_key);
}

// The pass over the games table, game by game, which then closes it.
void credit_all_games() {
  db_select("1");
  db_go_top();
  while (!db_eof()) {
    Game g = current_game();
    db_select("2");
    credit(g.white, g.white_elo, g.result, true, g.black_elo);
    credit(g.black, g.black_elo, g.result, false, g.white_elo);
    db_select("1");
    db_skip();
  }
  db_close_area();
}

// Perf and then Diff of every row, the player table selected.
void rate_players() {
  db_select("2");
  for (db_go_top(); !db_eof(); db_skip()) {
    double perf = divide_or_zero(static_cast<double>(field_get_number(PLAYER_SUM)),
                                 static_cast<double>(field_get_number(PLAYER_GAMES)));
    field_put(PLAYER_PERF, Number::real(perf));
  }
  for (db_go_top(); !db_eof(); db_skip())
    field_put(PLAYER_DIFF, Number::integer(field_get_number(PLAYER_PERF) - field_get_number(PLAYER_ELO)));
}

}  // namespace

// The pass is counted on all cores; when a store on the way could raise the
// data-width error, the pass game by game runs instead and raises it if it
// does.  The tally and the look-up order share the run's key.
void aggregate_players(unsigned threads, const HashKey& hash_key) {
  open_player_table(hash_key);
  db_select("1");
  std::vector<PlayerTotals> players;
  if (db_table() && tally_players(*db_table(), players, hash_key, threads)) {
    db_select("2");
    store_tally(players);
    db_select("1");
    db_close_area();
  } else {
    credit_all_games();
  }
  rate_players();
}

void aggregate_players_plain(const HashKey& hash_key) {
  open_player_table(hash_key);
  credit_all_games();
  rate_players();
}
