// The four orders of the player table: by name as unsigned bytes, and by
// Elo, Perf and Diff descending with ties in row order; the rankings on all
// cores give the same orders.
#include <gtest/gtest.h>

#include <vector>

#include "app/performance_run.h"
#include "app/ranked_orders.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"

namespace {

struct Seed {
  std::string name;
  std::int64_t elo, perf;
};

class RankingTest : public testing::Test {
 protected:
  // A player table with these rows, in this row order.
  void seed(const std::vector<Seed>& rows) {
    { ReleaseTablesOnExit previous; }
    db_create(kPlayersTable, players_fields());
    db_select("2");
    db_use(kPlayersTable);
    for (const Seed& s : rows) {
      db_append_blank();
      field_put(PLAYER_NAME, s.name);
      field_put(PLAYER_ELO, Number::integer(s.elo));
      field_put(PLAYER_PERF, Number::integer(s.perf));
      field_put(PLAYER_DIFF, Number::integer(s.perf - s.elo));
    }
  }

  // The names, without trailing blanks, in the order of the ranking; the
  // ranking starts at its first row.  The ranking on all cores must agree.
  std::vector<std::string> ranked(Ranking r) {
    create_ranking(r);
    const std::vector<std::string> names = walked_names();
    create_ranking_on_all_cores(r, 2);
    EXPECT_EQ(walked_names(), names) << "on all cores, ranking " << r;
    return names;
  }

  static std::vector<std::string> walked_names() {
    std::vector<std::string> names;
    for (; !db_eof(); db_skip()) {
      std::string n(field_get_text(PLAYER_NAME));
      names.push_back(n.erase(n.find_last_not_of(' ') + 1));
    }
    return names;
  }

  ReleaseTablesOnExit release;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(RankingTest, WorkedExample) {
  seed({{"Alpha", 2400, 2450}, {"Beta", 2200, 2000}, {"Gamma", 2300, 2400}});
  EXPECT_EQ(ranked(BY_NAME), (Names{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(ranked(BY_ELO), (Names{"Alpha", "Gamma", "Beta"}));
  EXPECT_EQ(ranked(BY_PERF), (Names{"Alpha", "Gamma", "Beta"}));
  EXPECT_EQ(ranked(BY_DIFF), (Names{"Gamma", "Alpha", "Beta"}));
}

TEST_F(RankingTest, TiesKeepRowOrderInDescendingLists) {
  seed({{"Beta", 2300, 0}, {"Alpha", 2300, 0}, {"Gamma", 2400, 0}});
  EXPECT_EQ(ranked(BY_ELO), (Names{"Gamma", "Beta", "Alpha"}));
  seed({{"C", 0, 0}, {"A", 0, 0}, {"B", 0, 0}});
  EXPECT_EQ(ranked(BY_ELO), (Names{"C", "A", "B"}));
  EXPECT_EQ(ranked(BY_DIFF), (Names{"C", "A", "B"}));
}

TEST_F(RankingTest, NegativeKeysComeLast) {
  seed({{"Neg", 0, -400}, {"Zero", 0, 0}, {"Pos", 0, 50}, {"Rated", 2000, 1800}});
  EXPECT_EQ(ranked(BY_PERF), (Names{"Rated", "Pos", "Zero", "Neg"}));
  EXPECT_EQ(ranked(BY_DIFF), (Names{"Pos", "Zero", "Rated", "Neg"}));
  EXPECT_EQ(ranked(BY_ELO), (Names{"Rated", "Neg", "Zero", "Pos"}));
}

TEST_F(RankingTest, NamesCompareAsUnsignedBytes) {
  struct Case {
    Names rows, list;
  } cases[] = {
      {{"gamma", "Beta", "alpha", "Delta"}, {"Beta", "Delta", "alpha", "gamma"}},
      {{"Anna", "Ann"}, {"Ann", "Anna"}},
      {{"Zed", " Zed"}, {" Zed", "Zed"}},
      {{"Zoe", "\xC3\x89mile", "\xC3\xA9mile"}, {"Zoe", "\xC3\x89mile", "\xC3\xA9mile"}},
      {{"Alpha", ""}, {"", "Alpha"}},
      {{"Ann ", "Ann\t", "Ann\r"}, {"Ann\t", "Ann\r", "Ann"}},
  };
  for (const Case& c : cases) {
    std::vector<Seed> rows;
    for (const std::string& n : c.rows) rows.push_back({n, 0, 0});
    seed(rows);
    EXPECT_EQ(ranked(BY_NAME), c.list) << testing::PrintToString(c.rows);
  }
}

TEST_F(RankingTest, EmptyTableStandsAtItsEnd) {
  seed({});
  for (Ranking r : {BY_NAME, BY_ELO, BY_PERF, BY_DIFF}) {
    create_ranking(r);
    EXPECT_TRUE(db_eof());
    create_ranking_on_all_cores(r);
    EXPECT_TRUE(db_eof());
  }
}
