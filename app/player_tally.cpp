#include "app/player_tally.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "app/field_rules.h"
#include "app/player_ratings.h"
#include "app/text_helpers.h"
#include "app/work_areas.h"
#include "platform/memory_advice.h"
#include "platform/worker_threads.h"

namespace {

std::uint32_t key_hash(const char* key) {
  std::uint64_t a, b, c;
  std::memcpy(&a, key, 8);
  std::memcpy(&b, key + 8, 8);
  std::memcpy(&c, key + 16, 8);
  std::uint64_t h = a * 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 31) ^ b) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 29) ^ c) * 0x94d049bb133111ebull;
  h = (h ^ (h >> 32) ^ static_cast<unsigned char>(key[24])) * 0x9e3779b97f4a7c15ull;
  return static_cast<std::uint32_t>(h >> 32);
}

// LOWER of eight bytes at once: a byte below 128 whose low seven bits lie
// in A to Z gains 32; every other byte stays.
std::uint64_t lower_eight(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  std::uint64_t low7 = x & ~highs;
  std::uint64_t from_a = low7 + (0x80 - 'A') * ones;      // high bit: low7 >= 'A'
  std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;  // high bit: low7 > 'Z'
  std::uint64_t upper = (from_a & ~past_z) & ~x & highs;
  return x | (upper >> 2);
}

static_assert(kNameWidth == 25, "three words and one byte");

void player_key(const Table& games, std::uint32_t row, int side, char* key) {
  const char* name = games.text(row, side == 0 ? GAME_WHITE : GAME_BLACK).data();
  for (int at = 0; at < 24; at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, name + at, 8);
    eight = lower_eight(eight);
    std::memcpy(key + at, &eight, 8);
  }
  key[24] = (name[24] >= 'A' && name[24] <= 'Z') ? static_cast<char>(name[24] + 32) : name[24];
}

// One player within a part.
struct Entry {
  char key[kNameWidth];
  std::uint32_t hash;
  std::uint64_t first;  // 2 * row + side (0 White, 1 Black) where he was first met
  std::int64_t games = 0, sum = 0;
  // The sums of his positive and of his negative contributions: every value
  // that Sum passes through lies between them.
  std::int64_t gains = 0, losses = 0;
};

class Part {
 public:
  Entry& find_or_add(const char* key, std::uint32_t hash, std::uint64_t first) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    std::size_t s = hash & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask) {
      Entry& e = entries_[slots_[s] - 1];
      if (e.hash == hash && std::memcmp(e.key, key, kNameWidth) == 0) return e;
    }
    slots_[s] = static_cast<std::uint32_t>(entries_.size() + 1);
    Entry& e = entries_.emplace_back();
    std::memcpy(e.key, key, kNameWidth);
    e.hash = hash;
    e.first = first;
    return e;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  void reserve(std::size_t players) { entries_.reserve(players); }

 private:
  void grow() {
    slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t s = entries_[i].hash & mask;
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // index + 1, 0 when empty
};

// The part of a hash: its high bits, so that the low ones still spread the
// players within a part.
unsigned part_of(std::uint32_t hash, unsigned parts) {
  return static_cast<unsigned>((std::uint64_t(hash) * parts) >> 32);
}

void count_side(const Table& games, std::uint64_t side_index, std::uint32_t hash, Part& out) {
  std::uint32_t row = static_cast<std::uint32_t>(side_index / 2);
  int side = static_cast<int>(side_index % 2);
  char key[kNameWidth];
  player_key(games, row, side, key);
  Entry& e = out.find_or_add(key, hash, side_index);
  ++e.games;
  std::int64_t opponent = games.number(row, side == 0 ? GAME_BLACK_ELO : GAME_WHITE_ELO);
  std::int64_t amount;
  if (contribution(games.text(row, GAME_RESULT), side == 0, opponent, &amount)) {
    e.sum += amount;
    (amount > 0 ? e.gains : e.losses) += amount;
  }
}

// The part's sides are gathered a block at a time and counted in order,
// the rows a few sides ahead fetched meanwhile: they lie scattered over the
// table, which is far larger than the caches.
void count_part(const Table& games, const std::uint32_t* hashes, unsigned part, unsigned parts, Part& out) {
  constexpr std::size_t kBlock = 4096, kAhead = 8;
  const std::size_t sides = 2 * std::size_t(games.row_count());
  // Room for the part's share of the sides, so that its players are never
  // copied to fresh memory as they grow; reserved, it costs nothing unused.
  out.reserve(std::min<std::size_t>(sides / parts + 64, std::size_t(1) << 18));
  std::uint64_t mine[kBlock];
  for (std::size_t from = 0; from < sides; from += kBlock) {
    std::size_t to = std::min(sides, from + kBlock), n = 0;
    for (std::size_t i = from; i < to; ++i)
      if (part_of(hashes[i], parts) == part) mine[n++] = i;
    for (std::size_t j = 0; j < n; ++j) {
      if (j + kAhead < n) {
        const char* row = games.text(static_cast<std::uint32_t>(mine[j + kAhead] / 2), GAME_WHITE).data();
        __builtin_prefetch(row);
        __builtin_prefetch(row + 64);
      }
      count_side(games, mine[j], hashes[mine[j]], out);
    }
  }
}

}  // namespace

bool tally_players(const Table& games, std::vector<PlayerTotals>& players, unsigned threads) {
  players.clear();
  const std::uint32_t rows = games.row_count();
  // A thread pays off from some tens of thousands of games on.
  if (threads == 0) threads = std::clamp(rows / 32768u, 1u, std::max(1u, std::thread::hardware_concurrency()));

  // The hash of both keys of every game, on all threads, each a stretch of rows.
  std::size_t sides = 2 * std::size_t(rows);
  std::unique_ptr<std::uint32_t[]> hashes(new std::uint32_t[sides ? sides : 1]);
  advise_huge_pages(hashes.get(), sides * sizeof(std::uint32_t));
  run_jobs(threads, [&](unsigned t) {
    std::uint32_t from = static_cast<std::uint32_t>(std::uint64_t(rows) * t / threads);
    std::uint32_t to = static_cast<std::uint32_t>(std::uint64_t(rows) * (t + 1) / threads);
    char key[kNameWidth];
    for (std::uint32_t row = from; row < to; ++row)
      for (int side = 0; side < 2; ++side) {
        player_key(games, row, side, key);
        hashes[2 * std::size_t(row) + side] = key_hash(key);
      }
  });

  // Each thread counts the players of its part over all games.
  std::vector<Part> parts(threads);
  run_jobs(threads, [&](unsigned p) { count_part(games, hashes.get(), p, threads, parts[p]); });

  std::vector<const Entry*> all;
  for (const Part& part : parts)
    for (const Entry& e : part.entries()) {
      if (e.games > largest_fitting(5) || e.gains > largest_fitting(9) || e.losses < smallest_fitting(9))
        return false;
      all.push_back(&e);
    }
  std::sort(all.begin(), all.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
  players.reserve(all.size());
  for (const Entry* e : all) {
    std::uint32_t row = static_cast<std::uint32_t>(e->first / 2);
    bool white = e->first % 2 == 0;
    PlayerTotals& p = players.emplace_back();
    std::memcpy(p.name, games.text(row, white ? GAME_WHITE : GAME_BLACK).data(), kNameWidth);
    p.elo = games.number(row, white ? GAME_WHITE_ELO : GAME_BLACK_ELO);
    p.games = e->games;
    p.sum = e->sum;
  }
  return true;
}

void store_tally(const std::vector<PlayerTotals>& players) {
  Table* table = db_table();
  if (!table) return;
  // The table's own calls, as the assignments one by one would make them,
  // without a work area's look-up for each.
  table->reserve(static_cast<std::uint32_t>(table->row_count() + players.size()));
  for (const PlayerTotals& p : players) {
    std::uint32_t row = table->append_blank();
    table->put_text(row, PLAYER_NAME, std::string_view(p.name, kNameWidth));
    table->put_number(row, PLAYER_ELO, Number::integer(p.elo));
    table->put_number(row, PLAYER_GAMES, Number::integer(p.games));
    table->put_number(row, PLAYER_SUM, Number::integer(p.sum));
  }
}
