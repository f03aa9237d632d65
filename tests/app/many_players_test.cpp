// Many players through the rankings and listings on all cores: the report
// and temp.txt are the plain path's, byte for byte, however many threads
// sort and format, with ties on every key and names that only a byte tells
// apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/list_file.h"
#include "app/performance_run.h"
#include "support/pgn_game.h"
#include "support/test_support.h"

namespace {

// `value` in `width` digits, zeros in front.
std::string padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

// Names that the rankings must tell apart or fold together: numbered ones
// in three spellings that fold into one player, names of 25 bytes and longer
// ones cut to the same 25, accented capitals beside their small letters,
// leading blanks, and a byte of 128 or more at either end of each of the
// words that a name key compares.
std::vector<std::string> tricky_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; static_cast<int>(names.size()) < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 8) {
      case 0: names.push_back("Player " + n); break;
      case 1: names.push_back("PLAYER " + std::to_string(i - 1)); break;  // as i - 1
      case 2: names.push_back("Twentyfive byte name " + padded(i / 8, 4)); break;
      case 3: names.push_back("Twentyfive byte name " + padded(i / 8, 4) + " and more"); break;  // as i - 1
      case 4: names.push_back((i % 16 == 4 ? "\xC3\x89mile " : "\xC3\xA9mile ") + n); break;
      case 5: names.push_back(" Player " + n); break;
      case 6: {
        std::string high(25, 'M');
        high.replace(10, 5, padded(i, 5));
        const int at[] = {0, 7, 8, 15, 16, 23, 24};
        high[at[(i / 8) % 7]] = static_cast<char>(0x80 + i % 128);
        names.push_back(high);
        break;
      }
      case 7: names.push_back("player " + std::to_string(i - 7)); break;  // as i - 7
    }
  }
  return names;
}

// Games among the names with few ratings and every result, so that Elo,
// Perf and Perf - Elo tie often; a game in twenty has an empty Black, a
// blank player.
std::string many_games(int games, int players) {
  const std::vector<std::string> names = tricky_names(players);
  const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  std::string pgn;
  for (int g = 0; g < games; ++g) {
    const std::string& white = names[(g * 7) % players];
    const std::string& black = names[(g * 13 + 1) % players];
    pgn += pgn_game(white, g % 20 == 19 ? "" : black, results[g % 4], 1500 + 100 * (g % 5), 1500 + 100 * (g % 3));
  }
  return pgn;
}

class ManyPlayersTest : public testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(ManyPlayersTest, ListsOnAllCoresAreThePlainOnes) {
  write_file("in.pgn", many_games(30000, 24000));
  const std::string expected = performance_report_plain("in.pgn");
  const std::string expected_list = read_file(kListFile);
  // Thousands of players, ties and names of 25 bytes among them.
  ASSERT_GT(expected.size(), 846u + 212u * 10000);
  ASSERT_NE(expected.find("  1500  "), std::string::npos);
  ASSERT_NE(expected.find(" Twentyfive byte name 0001 "), std::string::npos);
  for (unsigned threads : {0u, 1u, 2u, 3u, 5u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ImportOptions options;
    options.threads = threads;
    write_file(kListFile, "an earlier list");
    EXPECT_TRUE(performance_report_with("in.pgn", options) == expected);
    EXPECT_TRUE(read_file(kListFile) == expected_list);
  }
}

}  // namespace
