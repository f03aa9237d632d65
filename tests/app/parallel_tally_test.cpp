// The pass over the games counted on all cores against the pass game by
// game: the same player table, row for row, and the same data-width error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/text_helpers.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "bench/pgn_generator.h"
#include "support/raised_error.h"
#include "support/table_rows.h"
#include "support/test_support.h"

namespace {

struct Players {
  std::vector<TableRow> rows;
  std::string error;
  bool operator==(const Players&) const = default;
};

void PrintTo(const Players& p, std::ostream* os) { *os << p.rows.size() << " rows, error \"" << p.error << "\""; }

// The plain import of the file, then `aggregate`; the player table read back.
Players players_of(const std::string& file, const std::function<void()>& aggregate) {
  ReleaseTablesOnExit release;
  Players p;
  p.error = raised_error([&] {
    import_pgn_plain(file);
    aggregate();
  });
  db_select("2");
  if (Table* players = db_table()) {
    p.rows = table_rows(*players);
    if (p.error.empty()) {
      EXPECT_TRUE(players->eof());
      // The look-up order finds every player under his key.
      for (std::uint32_t r = 0; r < players->row_count(); ++r) {
        EXPECT_TRUE(db_seek(LOWER(players->text(r, PLAYER_NAME))));
        EXPECT_EQ(players->current(), r);
      }
    }
  }
  return p;
}

void expect_same_players(const std::string& file) {
  Players expected = players_of(file, [] { aggregate_players_plain(); });
  for (unsigned threads : {0u, 1u, 2u, 5u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_EQ(players_of(file, [=] { aggregate_players(threads); }), expected);
  }
}

std::string repeated(const std::string& game, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += game;
  return s;
}

class ParallelTallyTest : public testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(ParallelTallyTest, GeneratedGamesGiveThePlayersOfThePlainPass) {
  PgnShape shape;
  shape.games = 4000;
  shape.players = 700;
  write_generated_pgn("in.pgn", shape);
  expect_same_players("in.pgn");
}

TEST_F(ParallelTallyTest, NamesThatFoldTogetherAndBlankNames) {
  write_file("in.pgn",
             "[White \"ALPHA\"]\n[Black \"alpha\"]\n[Result \"1-0\"]\n[WhiteElo \"2000\"]\n"
             "[White \"Beta\"]\n[Result \"0-1\"]\n[BlackElo \"1500\"]\n"
             "[White \"\xC3\x89mile\"]\n[Black \"\xC3\xA9mile\"]\n[Result \"1/2-1/2\"]\n"
             "[White \" alpha\"]\n[Black \"Alpha   \"]\n[Result \"*\"]\n"
             "[White \"123456789012345678901234567\"]\n[Black \"1234567890123456789012345xx\"]\n");
  expect_same_players("in.pgn");
}

// Every byte value in every position of the name folds as LOWER folds it.
TEST_F(ParallelTallyTest, EveryByteOfANameFoldsAsLowerFolds) {
  std::string content;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n' || b == '\r') continue;
    for (int at : {0, 7, 8, 15, 16, 23, 24}) {
      std::string name(25, 'Q');
      name[at] = static_cast<char>(b);
      std::string twin = name;
      twin[(at + 1) % 25] = 'q';
      content += "[White \"" + name + "\"]\n[Black \"" + twin + "\"]\n[Result \"1-0\"]\n";
    }
  }
  write_file("in.pgn", content);
  expect_same_players("in.pgn");
}

// Sums that may leave the field on the way: the pass game by game decides,
// and raises the error where it arises, or not at all.
TEST_F(ParallelTallyTest, StoresThatMayNotFitGoThroughThePlainPass) {
  const struct {
    const char* what;
    std::string content;
    const char* error;
  } cases[] = {
      {"Sum too large", repeated("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[BlackElo \"99999\"]\n", 10000),
       "Error DBFNTX/1021  Data width error: SUM"},
      {"Sum too small", repeated("[White \"A\"]\n[Black \"B\"]\n[Result \"0-1\"]\n[BlackElo \"-9999\"]\n", 9700),
       "Error DBFNTX/1021  Data width error: SUM"},
      {"large gains and losses whose Sum never leaves its field",
       repeated("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[BlackElo \"99999\"]\n"
                "[White \"A\"]\n[Black \"C\"]\n[Result \"0-1\"]\n[BlackElo \"-9999\"]\n",
                6000),
       "Error DBFNTX/1021  Data width error: DIFF"},
      {"Perf too large", "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[BlackElo \"99999\"]\n",
       "Error DBFNTX/1021  Data width error: PERF"},
      {"Games too many", repeated("[White \"A\"]\n", 100000), "Error DBFNTX/1021  Data width error: GAMES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("in.pgn", c.content);
    EXPECT_EQ(players_of("in.pgn", [] { aggregate_players_plain(); }).error, c.error);
    expect_same_players("in.pgn");
  }
}

}  // namespace
