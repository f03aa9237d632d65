// Names built to collide under the unkeyed hash that once spread the
// players: under the keyed hash they spread over the values, the tally's
// shares and the look-up order's buckets, and the report is the same bytes
// whatever the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/keyed_hash.h"
#include "app/list_file.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/player_tally.h"
#include "app/performance_run.h"
#include "app/ranked_orders.h"
#include "app/report.h"
#include "app/text_helpers.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "bench/pgn_generator.h"
#include "support/pgn_game.h"
#include "support/test_support.h"

namespace {

constexpr unsigned long kPlayers = 80000;

// The attacker's model: the unkeyed hash of a 25-byte key as the look-up
// order and the tally computed it before.
std::uint32_t unkeyed_hash(const char* key) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  int at = 0;
  for (; at + 8 <= 25; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, key + at, 8);
    h = (h ^ (h >> 31) ^ word) * 0xbf58476d1ce4e5b9ull;
  }
  std::uint64_t tail = static_cast<unsigned char>(key[24]);
  h = (h ^ (h >> 29) ^ tail) * 0x94d049bb133111ebull;
  return static_cast<std::uint32_t>(h >> 32);
}

const std::vector<std::string>& crafted() {
  static const std::vector<std::string> names = colliding_names(kPlayers);
  return names;
}

std::string key_text(const HashKey& key) { return std::to_string(key.k0) + ":" + std::to_string(key.k1); }

// Games that meet every name once: the first two names in one game, the
// next two in the next, and so on.
std::string games_meeting_each_once(const std::vector<std::string>& names) {
  std::string pgn;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2)
    pgn += pgn_game(names[i], names[i + 1], i % 3 == 0 ? "1-0" : "0-1", 1500 + int(i % 900), 1600 + int(i % 700));
  return pgn;
}

// The player table of `file`, aggregated on the plain path or the fast one
// under a key drawn for the run, selected.
void select_players_of(const std::string& file, bool plain) {
  import_pgn_plain(file);
  if (plain)
    aggregate_players_plain();
  else
    aggregate_players();
  db_select("2");
}

// The run of the four lists, as performance_report makes it, under the
// chosen key; temp.txt is left as the run leaves it.
std::string report_under(const std::string& file, bool plain, const HashKey& key, unsigned threads = 0) {
  ReleaseTablesOnExit release;
  if (plain) {
    import_pgn_plain(file);
    aggregate_players_plain(key);
  } else {
    import_pgn_fast(file);
    aggregate_players(threads, key);
  }
  return ranked_lists();
}

TEST(CraftedNames, CollideUnderTheUnkeyedHashAndAreFitForATagLine) {
  const std::vector<std::string>& names = crafted();
  ASSERT_EQ(names.size(), kPlayers);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kPlayers);
  const std::uint32_t shared = unkeyed_hash(names[0].data());
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), 25u);
    ASSERT_EQ(LOWER(name), name);  // the name is its own key
    for (char c : name) ASSERT_TRUE(c != 0 && c != '\n' && c != '\r' && c != '"' && c != '[') << name;
    ASSERT_NE(name.back(), ' ');
    ASSERT_EQ(unkeyed_hash(name.data()), shared) << name;
  }
}

TEST(CraftedNames, SpreadUnderTheKeyedHash) {
  const HashKey key = drawn_hash_key();
  SCOPED_TRACE("key " + key_text(key));
  std::vector<std::uint32_t> hashes;
  for (const std::string& name : crafted()) hashes.push_back(tally_hash(key, name.data()));
  std::sort(hashes.begin(), hashes.end());
  // 80,000 random 32-bit values share one with another less than once on average.
  auto distinct = static_cast<std::size_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
  EXPECT_GE(distinct, kPlayers - 16);

  // No share of the tally holds more than a tenth over its fair part (some
  // thirty standard deviations): under the unkeyed hash one held them all.
  for (unsigned shares : {2u, 5u, 8u}) {
    std::vector<unsigned long> count(shares);
    for (const std::string& name : crafted()) ++count[share_of(tally_hash(key, name.data()), shares)];
    EXPECT_LE(*std::max_element(count.begin(), count.end()), kPlayers / shares * 11 / 10) << shares << " shares";
    std::set<unsigned> old_shares;
    for (const std::string& name : crafted()) old_shares.insert(share_of(unkeyed_hash(name.data()), shares));
    EXPECT_EQ(old_shares.size(), 1u);
  }
}

class CraftedNamesRun : public testing::Test {
 protected:
  ScratchDir dir;
};

// Linear probing at the order's load of under a third makes a longest run
// of 13 to 27 buckets among 262,144 (300 keys tried); the unkeyed hash made
// one run of 80,000.
TEST_F(CraftedNamesRun, TheLookUpOrderOfTheirPlayersStaysShort) {
  write_file("in.pgn", games_meeting_each_once(crafted()));
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain path" : "fast path");
    ReleaseTablesOnExit release;
    select_players_of("in.pgn", plain);
    ASSERT_EQ(db_table()->row_count(), kPlayers);
    SCOPED_TRACE("key " + key_text(*db_table()->lookup_hash_key()));
    EXPECT_LE(db_table()->longest_probe_run(), 64u);
    EXPECT_GE(db_table()->longest_probe_run(), 4u);  // so many players do make runs
    for (std::uint32_t r = 0; r < kPlayers; r += 997) {
      EXPECT_TRUE(db_seek(crafted()[r]));
      EXPECT_EQ(db_table()->current(), r);
    }
  }
}

TEST_F(CraftedNamesRun, TheReportIsTheSameOnBothPathsAndUnderEveryKey) {
  PgnShape shape;
  shape.games = 3000;
  shape.players = 1200;
  shape.short_games = true;
  shape.colliding_names = true;
  ASSERT_TRUE(write_generated_pgn("in.pgn", shape));
  const HashKey one{1, 2}, other = drawn_hash_key();
  const std::string expected = report_under("in.pgn", true, one);
  const std::string expected_list = read_file(kListFile);
  EXPECT_NE(expected.find(crafted()[0]), std::string::npos);
  struct Case {
    const char* what;
    bool plain;
    HashKey key;
    unsigned threads;
  } cases[] = {
      {"plain path, a drawn key", true, other, 0},   {"fast path, the same key", false, one, 0},
      {"fast path, a drawn key", false, other, 0},   {"fast path, one thread", false, other, 1},
      {"fast path, eight threads", false, other, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(report_under("in.pgn", c.plain, c.key, c.threads), expected);
    EXPECT_EQ(read_file(kListFile), expected_list);
  }
  // The run as the window makes it, with a key of its own.
  EXPECT_EQ(performance_report("in.pgn"), expected);
  EXPECT_EQ(read_file(kListFile), expected_list);
}

TEST(DrawnKeys, DifferFromDrawToDraw) {
  const HashKey a = drawn_hash_key(), b = drawn_hash_key();
  EXPECT_NE(a, b);
  EXPECT_NE(a, HashKey{});
}

// A key fixed at start-up, or drawn from a source seeded alike in every
// process, would give two processes the same key.
TEST(DrawnKeys, DifferFromProcessToProcess) {
  HashKey keys[2];
  for (HashKey& key : keys) {
    int fd[2];
    ASSERT_EQ(::pipe(fd), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fd[0]);
      HashKey drawn = drawn_hash_key();
      ::_exit(::write(fd[1], &drawn, sizeof drawn) == sizeof drawn ? 0 : 1);
    }
    ::close(fd[1]);
    ASSERT_EQ(::read(fd[0], &key, sizeof key), static_cast<ssize_t>(sizeof key));
    ::close(fd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_NE(keys[0], keys[1]);
}

TEST_F(CraftedNamesRun, EveryRunDrawsItsOwnKey) {
  write_file("in.pgn", pgn_game("A", "B", "1-0", 2000, 2000));
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain path" : "fast path");
    std::vector<HashKey> keys;
    for (int run = 0; run < 2; ++run) {
      ReleaseTablesOnExit release;
      select_players_of("in.pgn", plain);
      ASSERT_NE(db_table()->lookup_hash_key(), nullptr);
      keys.push_back(*db_table()->lookup_hash_key());
    }
    EXPECT_NE(keys[0], keys[1]);
  }
}

}  // namespace
