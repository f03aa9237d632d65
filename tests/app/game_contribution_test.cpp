// What a game gives each side, by its Result field as stored and the
// opponent's rating.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/game_contribution.h"

namespace {

// A result as the games table holds it: cut or padded to its 10 bytes.
std::string stored(std::string result) {
  result.resize(10, ' ');
  return result;
}

TEST(Contribution, ByResultSideAndOpponent) {
  const std::optional<std::int64_t> none;
  const struct {
    std::string result;
    bool white;
    std::int64_t opponent;
    std::optional<std::int64_t> amount;
  } cases[] = {
      {stored("1-0"), true, 2000, 2400},
      {stored("1-0"), false, 2000, 1600},
      {stored("0-1"), true, 2000, 1600},
      {stored("0-1"), false, 2000, 2400},
      {stored("1/2-1/2"), true, 2000, 2000},
      {stored("1/2-1/2"), false, 2100, 2100},
      {stored("1-0"), true, 0, 400},
      {stored("0-1"), true, 0, -400},
      {stored("1/2-1/2"), false, 0, 0},
      {stored("0-1"), false, -9999, -9599},
      // Not padded: the trimming does not depend on it.
      {"1-0", false, 2000, 1600},
      {"0-1", false, 2000, 2400},
      {"1/2-1/2", true, 2000, 2000},
      {"1/2", true, 2000, none},
      // Blanks around and a TAB before are trimmed.
      {stored("  1-0"), true, 2000, 2400},
      {stored("\t1-0"), true, 2000, 2400},
      {stored(" \t 0-1"), false, 2000, 2400},
      {"1-0       ", true, 2000, 2400},
      // A TAB, a CR or text after the code stays, and no code matches.
      {stored("1-0\t"), true, 2000, none},
      {stored("1-0\r"), true, 2000, none},
      {stored("1-0\r\r"), false, 2000, none},
      {stored("1-0 {x}"), true, 2000, none},
      {stored("1/2-1/2 {x"), true, 2000, none},
      // Other spellings of a result.
      {stored("1 - 0"), true, 2000, none},
      {stored("1/2"), false, 2000, none},
      {stored("0.5-0.5"), true, 2000, none},
      {stored("\xC2\xBD-\xC2\xBD"), true, 2000, none},
      {stored("*"), true, 2000, none},
      {stored(""), true, 2000, none},
      {"", false, 2000, none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contribution(c.result, c.white, c.opponent), c.amount)
        << testing::PrintToString(c.result) << (c.white ? " White" : " Black") << " against " << c.opponent;
}

}  // namespace
