// The pass over the games counted on every core: the players split into
// shares by the keyed hash of their key, and their rows written in order of
// first appearance.
#include "app/player_tally.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/field_rules.h"
#include "app/game_contribution.h"
#include "app/player_key.h"
#include "app/tournament_tables.h"
#include "platform/memory_advice.h"
#include "platform/worker_threads.h"

namespace {

// The key of one side of a game: 0 White, 1 Black.
void side_key(const Table& games, std::uint32_t row, int side, char* key) {
  player_key(games.text(row, side == 0 ? GAME_WHITE : GAME_BLACK).data(), key);
}

// One player's counts within his share.
struct PlayerCount {
  char key[kNameWidth];
  std::uint32_t hash;
  std::uint64_t first;  // 2 * row + side (0 White, 1 Black) where he was first met
  std::int64_t games = 0, sum = 0;
  // The sums of his positive and of his negative contributions: every value
  // that Sum passes through lies between them.
  std::int64_t gains = 0, losses = 0;
};

// The players whose hash falls in one share, in order of first appearance
// within it, found by key through open addressing.
class PlayerShare {
 public:
  PlayerCount& find_or_add(const char* key, std::uint32_t hash, std::uint64_t first) {
    if ((players_.size() + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    std::size_t s = hash & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask) {
      PlayerCount& p = players_[slots_[s] - 1];
      if (p.hash == hash && std::memcmp(p.key, key, kNameWidth) == 0) return p;
    }
    slots_[s] = static_cast<std::uint32_t>(players_.size() + 1);
    PlayerCount& p = players_.emplace_back();
    std::memcpy(p.key, key, kNameWidth);
    p.hash = hash;
    p.first = first;
    return p;
  }
  const std::vector<PlayerCount>& players() const { return players_; }
  // Room for `players`, in huge pages where it is large: the share's
  // thread is the first to touch it, and does so all over.
  void reserve(std::size_t players) {
    players_.reserve(players);
    advise_huge_pages(players_.data(), players_.capacity() * sizeof(PlayerCount));
  }

  // What a find_or_add of `hash` looks at first, fetched ahead: its slot,
  // and a while later the player that the slot names, once the slot is in.
  void fetch_slot(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  void fetch_player(std::uint32_t hash) const {
    if (slots_.empty()) return;
    if (const std::uint32_t entry = slots_[hash & (slots_.size() - 1)]) {
      const char* player = reinterpret_cast<const char*>(&players_[entry - 1]);
      __builtin_prefetch(player);
      __builtin_prefetch(player + sizeof(PlayerCount) - 1);
    }
  }

 private:
  void grow() {
    slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < players_.size(); ++i) {
      std::size_t s = players_[i].hash & mask;
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<PlayerCount> players_;
  std::vector<std::uint32_t> slots_;  // index + 1, 0 when empty
};

void count_side(const Table& games, std::uint64_t side_index, std::uint32_t hash, PlayerShare& share) {
  std::uint32_t row = static_cast<std::uint32_t>(side_index / 2);
  int side = static_cast<int>(side_index % 2);
  char key[kNameWidth];
  side_key(games, row, side, key);
  PlayerCount& p = share.find_or_add(key, hash, side_index);
  ++p.games;
  std::int64_t opponent = games.number(row, side == 0 ? GAME_BLACK_ELO : GAME_WHITE_ELO);
  if (std::optional<std::int64_t> amount = contribution(games.text(row, GAME_RESULT), side == 0, opponent)) {
    p.sum += *amount;
    (*amount > 0 ? p.gains : p.losses) += *amount;
  }
}

// The share's sides are gathered a block at a time and counted in order,
// the rows, slots and players a few sides ahead fetched meanwhile: they lie
// scattered over memory far larger than the caches.
void count_share(const Table& games, const std::uint32_t* hashes, unsigned which, unsigned shares,
                 PlayerShare& share) {
  constexpr std::size_t kBlock = 4096, kAhead = 8;
  const std::size_t sides = 2 * std::size_t(games.row_count());
  // Room for the share's part of the sides, so that its players are never
  // copied to fresh memory as they grow; reserved, it costs nothing unused.
  share.reserve(std::min<std::size_t>(sides / shares + 64, std::size_t(1) << 18));
  std::uint64_t block_sides[kBlock];  // the block's sides that fall in the share
  for (std::size_t from = 0; from < sides; from += kBlock) {
    std::size_t to = std::min(sides, from + kBlock), n = 0;
    for (std::size_t i = from; i < to; ++i)
      if (share_of(hashes[i], shares) == which) block_sides[n++] = i;
    for (std::size_t j = 0; j < n; ++j) {
      if (j + 2 * kAhead < n) share.fetch_slot(hashes[block_sides[j + 2 * kAhead]]);
      if (j + kAhead < n) {
        const char* row = games.text(static_cast<std::uint32_t>(block_sides[j + kAhead] / 2), GAME_WHITE).data();
        __builtin_prefetch(row);
        __builtin_prefetch(row + 64);
        share.fetch_player(hashes[block_sides[j + kAhead]]);
      }
      count_side(games, block_sides[j], hashes[block_sides[j]], share);
    }
  }
}

// Whether every store of Games and Sum that the pass game by game would make
// for this player is sure to fit its field of the player table: every Sum
// on the way lies between his losses and his gains.
bool fits_player_table(const PlayerCount& p) {
  const std::vector<FieldDef>& fields = players_fields();
  const int sum_width = fields[PLAYER_SUM].width;
  return p.games <= largest_fitting(fields[PLAYER_GAMES].width) && p.gains <= largest_fitting(sum_width) &&
         p.losses >= smallest_fitting(sum_width);
}

// Numbers the sides where a player was first met in side order, which is
// the order of first appearance: row_of[side] becomes the row of that
// player, from 0.  Each share marks its players' sides, a bit each, every
// thread counts the marks of a stretch, and the counts before a stretch
// number its marks.  Gives the number of players.
std::uint32_t number_first_sides(const std::vector<PlayerShare>& shares, std::size_t sides, std::uint32_t* row_of) {
  const unsigned threads = static_cast<unsigned>(shares.size());
  const std::size_t words = (sides + 63) / 64;
  std::unique_ptr<std::uint64_t[]> first(new std::uint64_t[words ? words : 1]());
  run_jobs(threads, [&](unsigned s) {
    for (const PlayerCount& p : shares[s].players())
      std::atomic_ref<std::uint64_t>(first[p.first / 64]).fetch_or(std::uint64_t(1) << (p.first % 64),
                                                                   std::memory_order_relaxed);
  });
  std::vector<std::uint32_t> before(threads);
  run_jobs(threads, [&](unsigned t) {
    const Stretch st = stretch_of(words, threads, t);
    std::uint32_t marks = 0;
    for (std::size_t w = st.from; w < st.to; ++w) marks += static_cast<std::uint32_t>(std::popcount(first[w]));
    before[t] = marks;
  });
  std::uint32_t players = 0;
  for (std::uint32_t& b : before) players += std::exchange(b, players);
  run_jobs(threads, [&](unsigned t) {
    const Stretch st = stretch_of(words, threads, t);
    std::uint32_t row = before[t];
    for (std::size_t w = st.from; w < st.to; ++w)
      for (std::uint64_t bits = first[w]; bits != 0; bits &= bits - 1) row_of[w * 64 + std::countr_zero(bits)] = row++;
  });
  return players;
}

// Player and Elo as the side where he was first met gives them, and his
// counts.  Every value fits its field: Elo comes from a field of the same
// width, and fits_player_table held for the counts.
void write_player_row(const Table& games, Table& players, std::uint32_t row, const PlayerCount& p) {
  const std::uint32_t game = static_cast<std::uint32_t>(p.first / 2);
  const bool white = p.first % 2 == 0;
  players.put_text(row, PLAYER_NAME, games.text(game, white ? GAME_WHITE : GAME_BLACK));
  players.try_put_number(row, PLAYER_ELO, Number::integer(games.number(game, white ? GAME_WHITE_ELO : GAME_BLACK_ELO)));
  players.try_put_number(row, PLAYER_GAMES, Number::integer(p.games));
  players.try_put_number(row, PLAYER_SUM, Number::integer(p.sum));
}

static_assert(kGamesFields[GAME_WHITE_ELO].width == kPlayersFields[PLAYER_ELO].width &&
                  kGamesFields[GAME_BLACK_ELO].width == kPlayersFields[PLAYER_ELO].width,
              "a rating read from a game fits Elo");

}  // namespace

bool tally_players(const Table& games, Table& players, const HashKey& hash_key, unsigned threads) {
  const std::uint32_t rows = games.row_count();
  // A thread pays off from some tens of thousands of games on.
  threads = threads_for(rows, 32768, threads);

  // The hash of both keys of every game, on all threads, each a stretch of rows.
  const std::size_t sides = 2 * std::size_t(rows);
  std::unique_ptr<std::uint32_t[]> hashes(new std::uint32_t[sides ? sides : 1]);
  advise_huge_pages(hashes.get(), sides * sizeof(std::uint32_t));
  run_jobs(threads, [&](unsigned t) {
    const Stretch st = stretch_of(rows, threads, t);
    char key[kNameWidth];
    for (std::size_t row = st.from; row < st.to; ++row)
      for (int side = 0; side < 2; ++side) {
        side_key(games, static_cast<std::uint32_t>(row), side, key);
        hashes[2 * row + side] = tally_hash(hash_key, key);
      }
  });

  // Each thread counts the players of its share over all games.
  std::vector<PlayerShare> shares(threads);
  std::vector<char> fits(threads);
  run_jobs(threads, [&](unsigned s) {
    count_share(games, hashes.get(), s, threads, shares[s]);
    const std::vector<PlayerCount>& counted = shares[s].players();
    fits[s] = std::all_of(counted.begin(), counted.end(), fits_player_table);
  });
  if (std::find(fits.begin(), fits.end(), 0) != fits.end()) return false;

  // The hashes are spent: their room takes the row of each first side.
  std::uint32_t* const row_of = hashes.get();
  const std::uint32_t count = number_first_sides(shares, sides, row_of);
  const std::uint32_t first_row = players.append_blank_rows(count, threads);
  run_jobs(threads, [&](unsigned s) {
    for (const PlayerCount& p : shares[s].players()) write_player_row(games, players, first_row + row_of[p.first], p);
  });
  return true;
}
