// The aggregation pass from imported games to the player table: players,
// their totals, Perf and Diff, and the data-width errors of the pass.
#include <gtest/gtest.h>

#include <vector>

#include "app/parallel_import.h"
#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "support/pgn_game.h"
#include "support/raised_error.h"
#include "support/table_rows.h"
#include "support/test_support.h"

namespace {

using Players = std::vector<TableRow>;

// A name as the Player field holds it: cut or padded to its 25 bytes.
std::string stored(std::string name) {
  // Longer names are cut, so only their first 25 bytes can tell two players apart.
  name.resize(25, ' ');
  return name;
}

// A row of the player table as it reads back.
TableRow player(const std::string& name, std::int64_t elo, std::int64_t games, std::int64_t sum, std::int64_t perf,
                std::int64_t diff) {
  // The row order Name, Games, Sum, Elo, Perf, Diff differs from the parameter order, which takes
  // elo first.
  return {stored(name), std::to_string(games), std::to_string(sum), std::to_string(elo), std::to_string(perf),
          std::to_string(diff)};
}

class RatingsTest : public testing::Test {
 protected:
  // Imports the games and aggregates them: the player table, left open.
  Players players(const std::string& pgn) {
    { ReleaseTablesOnExit previous; }  // every run starts from no table
    write_file("in.pgn", pgn);
    import_pgn("in.pgn");
    // Runs with its default arguments; the table read back is the one selected once aggregation
    // ends.
    aggregate_players();
    return table_rows(*db_table());
  }

  std::string error_of(const std::string& pgn) {
    // Only the raised error's text is kept; the player rows are dropped.
    return raised_error([&] { players(pgn); });
  }

  ScratchDir dir;
  // Destroyed before dir, so the tables are released while the scratch directory still exists.
  ReleaseTablesOnExit release;
};

}  // namespace

TEST_F(RatingsTest, WorkedExample) {
  const Players expected = {
      player("Alpha", 2400, 2, 4900, 2450, 50),
      player("Beta", 2200, 1, 2000, 2000, -200),
      player("Gamma", 2300, 1, 2400, 2400, 100),
  };
  // Alpha gains 2200+400 from the win and 2300 from the draw, 4900 over 2 games, Perf 2450, Diff
  // 50; Beta gets 2400-400=2000; rows follow first appearance.
  EXPECT_EQ(players(pgn_game("Alpha", "Beta", "1-0", 2400, 2200) + pgn_game("Gamma", "Alpha", "1/2-1/2", 2300, 2400)),
            expected);
  // The aggregation leaves the player table standing at its end.
  EXPECT_TRUE(db_eof());
}

TEST_F(RatingsTest, PerfIsTheRoundedQuotient) {
  // 4901 over 2 games: 2450.5 stores 2451; Diff starts from the stored Perf.
  Players p = players(pgn_game("A", "B", "1-0", 2400, 2101) + pgn_game("A", "C", "1/2-1/2", 2400, 2400));
  // Sum is (2101+400)+2400=4901.
  EXPECT_EQ(p[0], player("A", 2400, 2, 4901, 2451, 51));
  // 7001 over 3 games stores 2334.
  p = players(pgn_game("A", "B", "1/2-1/2", 0, 2333) + pgn_game("A", "C", "1/2-1/2", 0, 2334) +
              pgn_game("A", "D", "1/2-1/2", 0, 2334));
  // 2333+2334+2334=7001, and 7001/3 is about 2333.67, so it rounds up.
  EXPECT_EQ(p[0][PLAYER_PERF], "2334");
  // -1 over 2 games stores -1.
  p = players(pgn_game("A", "B", "0-1", 0, 399) + pgn_game("A", "C", "1/2-1/2", 0, 0));
  // (399-400)+0 is -1, and -0.5 rounds away from zero to -1.
  EXPECT_EQ(p[0][PLAYER_PERF], "-1");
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
    // Z is always a row, so two rows mean the two spellings folded into one player and three mean
    // they did not; row 0 keeps the first spelling.
    Players p = players(pgn_game(c.first, "Z", "1-0", 2000, 2000) + pgn_game("Z", c.second, "1-0", 2000, 2000));
    EXPECT_EQ(p.size(), c.rows) << c.what;
    EXPECT_EQ(p[0][PLAYER_NAME], stored(c.first)) << c.what;
  }
}

TEST_F(RatingsTest, APlayerMeetingHimself) {
  for (const char* result : {"1-0", "1/2-1/2", "0-1"}) {
    Players p = players(pgn_game("Self", "SELF", result, 2000, 2100));
    // Both colours fold into one player with 2 games, and the two sides' shares always add up to
    // 2100+2000 whatever the result.
    EXPECT_EQ(p, (Players{player("Self", 2000, 2, 4100, 2050, 50)})) << result;
  }
  // With "*" neither side adds anything, so Sum stays 0.
  EXPECT_EQ(players(pgn_game("Self", "self", "*", 2000, 2100))[0][PLAYER_SUM], "0");
}

TEST_F(RatingsTest, TheFirstGamesRatingIsKept) {
  Players p = players(pgn_game("A", "B", "1-0", 0, 2000) + pgn_game("A", "B", "1-0", 2500, 2100));
  // A's Elo stays 0, so A's Diff equals A's Perf.
  EXPECT_EQ(p[0][PLAYER_ELO], "0");
  EXPECT_EQ(p[0][PLAYER_DIFF], p[0][PLAYER_PERF]);
  EXPECT_EQ(p[1][PLAYER_ELO], "2000");
  // The opponents' contributions use each game's own rating.
  EXPECT_EQ(p[1][PLAYER_SUM], std::to_string((0 - 400) + (2500 - 400)));
}

TEST_F(RatingsTest, ResultsThatSelectNothingStillCount) {
  for (const char* result : {"1-0\t", "1 - 0", "1/2", "0.5-0.5", "\xC2\xBD-\xC2\xBD", "*", "", "1-0 {x}"}) {
    // The second game counts but adds nothing: Sum stays the first win's 2000+400, and Perf is
    // 2400/2.
    Players p = players(pgn_game("A", "B", "1-0", 2000, 2000) + pgn_game("A", "C", result, 2000, 2000));
    EXPECT_EQ(p[0][PLAYER_GAMES], "2") << result;
    EXPECT_EQ(p[0][PLAYER_SUM], "2400") << result;
    EXPECT_EQ(p[0][PLAYER_PERF], "1200") << result;
  }
  // Leading blanks or tab and trailing blanks still read as a win, whereas a trailing tab above
  // did not.
  for (const char* result : {"  1-0", "1-0   ", "\t1-0"})
    EXPECT_EQ(players(pgn_game("A", "B", result, 2000, 2000))[0][PLAYER_SUM], "2400") << result;
}

TEST_F(RatingsTest, ABlankNameIsAPlayer) {
  // Both games have a blank Black, so the blank player sits between A and B with 2 games.
  Players p = players("[White \"A\"]\n[White \"B\"]\n");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1][PLAYER_NAME], stored(""));
  EXPECT_EQ(p[1][PLAYER_GAMES], "2");
}

TEST_F(RatingsTest, EachOutOfRangeStoreRaisesTheDataWidthError) {
  // A's Sum and Perf become 99999+400=100399, too wide for the Perf field.
  EXPECT_EQ(error_of(pgn_game("A", "B", "1-0", 2000, 99999)), "Error DBFNTX/1021  Data width error: PERF");
  // Diff of a five-digit rating; a Perf out of range later is reported first.
  EXPECT_EQ(error_of(pgn_game("A", "B", "0-1", 24000, 2000)), "Error DBFNTX/1021  Data width error: DIFF");
  EXPECT_EQ(error_of(pgn_game("A", "B", "0-1", 24000, 2000) + pgn_game("C", "D", "1-0", 2000, 99999)),
            "Error DBFNTX/1021  Data width error: PERF");

  std::string many;
  // A's Sum falls by 9999+400=10399 with each game, to about -1.0e8 after 9700 games.
  for (int i = 0; i < 9700; ++i) many += pgn_game("A", "B", "0-1", 2000, -9999);
  EXPECT_EQ(error_of(many), "Error DBFNTX/1021  Data width error: SUM");

  std::string self;
  // Each self-game counts twice for S, so 50000 games give 100000.
  for (int i = 0; i < 50000; ++i) self += "[White \"S\"]\n[Black \"S\"]\n";
  EXPECT_EQ(error_of(self), "Error DBFNTX/1021  Data width error: GAMES");
}

// No games rows give no players.
TEST_F(RatingsTest, EmptyGamesTableGivesNoPlayers) { EXPECT_TRUE(players("").empty()); }
