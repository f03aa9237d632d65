#include "app/player_ratings.h"

#include <cstring>

#include "app/player_tally.h"
#include "app/text_helpers.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"

namespace {

void player_key(const Table& table, std::uint32_t row, char* out) {
  lower_into(table.text(row, PLAYER_NAME), out);
}

struct Game {
  char white[kNameWidth], black[kNameWidth];
  char result[10];
  std::int64_t white_elo, black_elo;
};

Game current_game() {
  Game g;
  std::memcpy(g.white, field_get_text(GAME_WHITE).data(), kNameWidth);
  std::memcpy(g.black, field_get_text(GAME_BLACK).data(), kNameWidth);
  std::memcpy(g.result, field_get_text(GAME_RESULT).data(), sizeof g.result);
  g.white_elo = field_get_number(GAME_WHITE_ELO);
  g.black_elo = field_get_number(GAME_BLACK_ELO);
  return g;
}

// Finds the player or appends his row, then counts the game: Games first,
// then Sum, so that a Games out of range is reported before a Sum.
void credit(const char* name, std::int64_t rating, std::string_view result, bool white, std::int64_t opponent) {
  char key[kNameWidth];
  lower_into(std::string_view(name, kNameWidth), key);
  if (!db_seek(std::string_view(key, kNameWidth))) {
    db_append_blank();
    field_put(PLAYER_NAME, std::string_view(name, kNameWidth));
    field_put(PLAYER_ELO, Number::integer(rating));
  }
  field_put(PLAYER_GAMES, Number::integer(field_get_number(PLAYER_GAMES) + 1));
  std::int64_t amount;
  if (contribution(result, white, opponent, &amount))
    field_put(PLAYER_SUM, Number::integer(field_get_number(PLAYER_SUM) + amount));
}

}  // namespace

bool contribution(std::string_view result, bool white, std::int64_t opponent, std::int64_t* amount) {
  std::string_view r = ALLTRIM(result);
  int sign;
  if (r == "1-0")
    sign = 1;
  else if (r == "1/2-1/2")
    sign = 0;
  else if (r == "0-1")
    sign = -1;
  else
    return false;
  *amount = opponent + (white ? sign : -sign) * 400;
  return true;
}

void open_player_table() {
  db_create(kPlayersTable, players_fields());
  db_select("2");
  db_use(kPlayersTable);
  db_table()->create_lookup_order("Ordine_Alfabetico", "lower(FIELD->Player)", player_key, kNameWidth);
}

void credit_all_games() {
  db_select("1");
  db_go_top();
  while (!db_eof()) {
    Game g = current_game();
    std::string_view result(g.result, sizeof g.result);
    db_select("2");
    credit(g.white, g.white_elo, result, true, g.black_elo);
    credit(g.black, g.black_elo, result, false, g.white_elo);
    db_select("1");
    db_skip();
  }
  db_close_area();
}

void rate_players() {
  db_select("2");
  for (db_go_top(); !db_eof(); db_skip()) {
    double perf = rt_divide(static_cast<double>(field_get_number(PLAYER_SUM)),
                            static_cast<double>(field_get_number(PLAYER_GAMES)));
    field_put(PLAYER_PERF, Number::real(perf));
  }
  for (db_go_top(); !db_eof(); db_skip())
    field_put(PLAYER_DIFF, Number::integer(field_get_number(PLAYER_PERF) - field_get_number(PLAYER_ELO)));
}

// The pass is counted on all cores; when a store on the way would raise the
// data-width error, the pass game by game runs instead and raises it.
void aggregate_players(unsigned threads) {
  open_player_table();
  db_select("1");
  std::vector<PlayerTotals> players;
  if (db_table() && tally_players(*db_table(), players, threads)) {
    db_select("2");
    store_tally(players);
    db_select("1");
    db_close_area();
  } else {
    credit_all_games();
  }
  rate_players();
}

void aggregate_players_plain() {
  open_player_table();
  credit_all_games();
  rate_players();
}
