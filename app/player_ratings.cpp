// The aggregation pass, game by game or through the tally on all cores, and
// the Perf and Diff of every player.
#include "app/player_ratings.h"

#include <atomic>
#include <optional>

#include "app/game_contribution.h"
#include "app/player_key.h"
#include "app/player_tally.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"
#include "platform/worker_threads.h"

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

// Perf: Sum over Games, the fraction kept until the field rounds it.
Number performance(std::int64_t sum, std::int64_t games) {
  return Number::real(divide_or_zero(static_cast<double>(sum), static_cast<double>(games)));
}

// Diff: the stored Perf less Elo.
Number difference(std::int64_t perf, std::int64_t elo) { return Number::integer(perf - elo); }

// Perf and then Diff of every row, the player table selected.
void rate_players() {
  db_select("2");
  for (db_go_top(); !db_eof(); db_skip())
    field_put(PLAYER_PERF, performance(field_get_number(PLAYER_SUM), field_get_number(PLAYER_GAMES)));
  for (db_go_top(); !db_eof(); db_skip())
    field_put(PLAYER_DIFF, difference(field_get_number(PLAYER_PERF), field_get_number(PLAYER_ELO)));
}

// One field of every row set to value(row) on `threads` threads, each a
// stretch of rows.  False when some value does not fit: the field is then
// blank again in every row, for the walk to raise the error where it arises.
bool rate_field(Table& players, int field, Number (*value)(const Table&, std::uint32_t), unsigned threads) {
  std::atomic<bool> too_wide{false};
  const auto each_row = [&](auto&& store) {
    run_jobs(threads, [&](unsigned t) {
      const Stretch st = stretch_of(players.row_count(), threads, t);
      for (std::size_t r = st.from; r < st.to; ++r) store(static_cast<std::uint32_t>(r));
    });
  };
  each_row([&](std::uint32_t row) {
    if (!players.try_put_number(row, field, value(players, row))) too_wide.store(true, std::memory_order_relaxed);
  });
  if (too_wide) each_row([&](std::uint32_t row) { players.try_put_number(row, field, Number::integer(0)); });
  return !too_wide;
}

// Perf and then Diff of every row as rate_players stores them, on `threads`
// threads; the table then stands at its end, as after the walks.  Where a
// value does not fit, the walks run instead and raise its error.
void rate_players_on(Table& players, unsigned threads) {
  const bool rated =
      rate_field(players, PLAYER_PERF,
                 [](const Table& p, std::uint32_t r) {
                   return performance(p.number(r, PLAYER_SUM), p.number(r, PLAYER_GAMES));
                 },
                 threads) &&
      rate_field(players, PLAYER_DIFF,
                 [](const Table& p, std::uint32_t r) {
                   return difference(p.number(r, PLAYER_PERF), p.number(r, PLAYER_ELO));
                 },
                 threads);
  if (!rated) rate_players();
  players.go_end();
}

}  // namespace

// The pass is counted on all cores; when a store on the way could raise the
// data-width error, the pass game by game runs instead and raises it if it
// does.  The tally and the look-up order share the run's key.
void aggregate_players(unsigned threads, const HashKey& hash_key) {
  open_player_table(hash_key);
  Table* players = db_table();
  db_select("1");
  Table* games = db_table();
  if (!games || !players || !tally_players(*games, *players, hash_key, threads)) {
    credit_all_games();
    rate_players();
    return;
  }
  db_close_area();
  db_select("2");
  // A thread pays off from some tens of thousands of players on.
  rate_players_on(*players, threads_for(players->row_count(), 32768, threads));
}

void aggregate_players_plain(const HashKey& hash_key) {
  open_player_table(hash_key);
  credit_all_games();
  rate_players();
}
