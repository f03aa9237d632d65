// The aggregation pass from imported games to the player table: players,
// their totals, Perf and Diff, and the data-width errors of the pass.
#include <gtest/gtest.h>

#include <vector>

#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"
#include "support/test_support.h"

namespace {

struct Player {
  std::string name;
  std::int64_t elo, games, sum, perf, diff;
  bool operator==(const Player&) const = default;
};

void PrintTo(const Player& p, std::ostream* os) {
  *os << "{" << testing::PrintToString(p.name) << ", elo " << p.elo << ", games " << p.games << ", sum " << p.sum
      << ", perf " << p.perf << ", diff " << p.diff << "}";
}

std::string game(const std::string& white, const std::string& black, const std::string& result, int white_elo,
                 int black_elo) {
  return "[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Result \"" + result + "\"]\n[WhiteElo \"" +
         std::to_string(white_elo) + "\"]\n[BlackElo \"" + std::to_string(black_elo) + "\"]\n\n1. e4 *\n\n";
}

class RatingsTest : public testing::Test {
 protected:
  void TearDown() override {
    db_close_all();
    db_drop(kGamesTable);
    db_drop(kPlayersTable);
  }

  // Imports the games and aggregates them; the players in row order, names
  // without their trailing blanks.
  std::vector<Player> players(const std::string& pgn) {
    TearDown();
    write_file("in.pgn", pgn);
    import_pgn("in.pgn");
    aggregate_players();
    return rows();
  }

  std::vector<Player> rows() {
    const Table& t = *db_table();
    std::vector<Player> out;
    for (std::uint32_t r = 0; r < t.row_count(); ++r) {
      std::string name(t.text(r, PLAYER_NAME));
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back({name, t.number(r, PLAYER_ELO), t.number(r, PLAYER_GAMES), t.number(r, PLAYER_SUM),
                     t.number(r, PLAYER_PERF), t.number(r, PLAYER_DIFF)});
    }
    return out;
  }

  std::string error_of(const std::string& pgn) {
    try {
      players(pgn);
    } catch (const RunTimeException& e) {
      return e.what();
    }
    return "none";
  }

  ScratchDir dir;
};

}  // namespace

TEST_F(RatingsTest, WorkedExample) {
  std::vector<Player> expected = {
      {"Alpha", 2400, 2, 4900, 2450, 50},
      {"Beta", 2200, 1, 2000, 2000, -200},
      {"Gamma", 2300, 1, 2400, 2400, 100},
  };
  EXPECT_EQ(players(game("Alpha", "Beta", "1-0", 2400, 2200) + game("Gamma", "Alpha", "1/2-1/2", 2300, 2400)),
            expected);
  EXPECT_TRUE(db_eof());
}

TEST_F(RatingsTest, PerfIsTheRoundedQuotient) {
  // 4901 over 2 games: 2450.5 stores 2451; Diff starts from the stored Perf.
  std::vector<Player> p = players(game("A", "B", "1-0", 2400, 2101) + game("A", "C", "1/2-1/2", 2400, 2400));
  EXPECT_EQ(p[0], (Player{"A", 2400, 2, 4901, 2451, 51}));
  // 7001 over 3 games stores 2334.
  p = players(game("A", "B", "1/2-1/2", 0, 2333) + game("A", "C", "1/2-1/2", 0, 2334) +
              game("A", "D", "1/2-1/2", 0, 2334));
  EXPECT_EQ(p[0].perf, 2334);
  // -1 over 2 games stores -1.
  p = players(game("A", "B", "0-1", 0, 399) + game("A", "C", "1/2-1/2", 0, 0));
  EXPECT_EQ(p[0].perf, -1);
}

TEST_F(RatingsTest, NamesOfOnePlayer) {
  struct Case {
    const char* what;
    std::string first, second;
    std::size_t rows;
  } cases[] = {
      {"case of A to Z folds", "MAGNUS CARLSEN", "Magnus Carlsen", 2},
      {"case of other letters does not", "\xC3\x89MILE", "\xC3\xA9MILE", 3},
      {"trailing blanks fold", "Anna", "Anna   ", 2},
      {"leading blanks do not", "Anna", " Anna", 3},
      {"only 25 bytes count", "Abcdefghijklmnopqrstuvwxy-one", "Abcdefghijklmnopqrstuvwxy-two", 2},
  };
  for (const Case& c : cases) {
    std::vector<Player> p = players(game(c.first, "Z", "1-0", 2000, 2000) + game("Z", c.second, "1-0", 2000, 2000));
    EXPECT_EQ(p.size(), c.rows) << c.what;
    EXPECT_EQ(p[0].name, std::string(c.first).substr(0, 25)) << c.what;
  }
}

TEST_F(RatingsTest, APlayerMeetingHimself) {
  for (const char* result : {"1-0", "1/2-1/2", "0-1"}) {
    std::vector<Player> p = players(game("Self", "SELF", result, 2000, 2100));
    EXPECT_EQ(p, (std::vector<Player>{{"Self", 2000, 2, 4100, 2050, 50}})) << result;
  }
  EXPECT_EQ(players(game("Self", "self", "*", 2000, 2100))[0].sum, 0);
}

TEST_F(RatingsTest, TheFirstGamesRatingIsKept) {
  std::vector<Player> p = players(game("A", "B", "1-0", 0, 2000) + game("A", "B", "1-0", 2500, 2100));
  EXPECT_EQ(p[0].elo, 0);
  EXPECT_EQ(p[0].diff, p[0].perf);
  EXPECT_EQ(p[1].elo, 2000);
  // The opponents' contributions use each game's own rating.
  EXPECT_EQ(p[1].sum, (0 - 400) + (2500 - 400));
}

TEST_F(RatingsTest, ResultsThatSelectNothingStillCount) {
  for (const char* result : {"1-0\t", "1 - 0", "1/2", "0.5-0.5", "\xC2\xBD-\xC2\xBD", "*", "", "1-0 {x}"}) {
    std::vector<Player> p = players(game("A", "B", "1-0", 2000, 2000) + game("A", "C", result, 2000, 2000));
    EXPECT_EQ(p[0].games, 2) << result;
    EXPECT_EQ(p[0].sum, 2400) << result;
    EXPECT_EQ(p[0].perf, 1200) << result;
  }
  for (const char* result : {"  1-0", "1-0   ", "\t1-0"})
    EXPECT_EQ(players(game("A", "B", result, 2000, 2000))[0].sum, 2400) << result;
}

TEST_F(RatingsTest, ABlankNameIsAPlayer) {
  std::vector<Player> p = players("[White \"A\"]\n[White \"B\"]\n");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].name, "");
  EXPECT_EQ(p[1].games, 2);
}

TEST_F(RatingsTest, EachOutOfRangeStoreRaisesTheDataWidthError) {
  EXPECT_EQ(error_of(game("A", "B", "1-0", 2000, 99999)), "Error DBFNTX/1021  Data width error: PERF");
  // Diff of a five-digit rating; a Perf out of range later is reported first.
  EXPECT_EQ(error_of(game("A", "B", "0-1", 24000, 2000)), "Error DBFNTX/1021  Data width error: DIFF");
  EXPECT_EQ(error_of(game("A", "B", "0-1", 24000, 2000) + game("C", "D", "1-0", 2000, 99999)),
            "Error DBFNTX/1021  Data width error: PERF");

  std::string many;
  for (int i = 0; i < 9700; ++i) many += game("A", "B", "0-1", 2000, -9999);
  EXPECT_EQ(error_of(many), "Error DBFNTX/1021  Data width error: SUM");

  std::string self;
  for (int i = 0; i < 50000; ++i) self += "[White \"S\"]\n[Black \"S\"]\n";
  EXPECT_EQ(error_of(self), "Error DBFNTX/1021  Data width error: GAMES");
}

TEST_F(RatingsTest, EmptyGamesTableGivesNoPlayers) { EXPECT_TRUE(players("").empty()); }
