// The four rankings of the player table: each one stable sort of its rows,
// or its keys sorted on all cores.
#include "app/ranked_orders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "app/parallel_sort.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/worker_threads.h"

namespace {

// The key text that each ranking's order records.
const char* const kKeyTexts[] = {"FIELD->Player", "FIELD->Elo", "FIELD->Perf", "(field->Perf-field->Elo)"};

std::vector<std::uint32_t> rows_in_row_order(const Table& t) {
  std::vector<std::uint32_t> rows(t.row_count());
  std::iota(rows.begin(), rows.end(), 0u);
  return rows;
}

// Names compare as their 25 stored bytes, each unsigned: memcmp's rule.
std::vector<std::uint32_t> by_name(const Table& t) {
  std::vector<std::uint32_t> rows = rows_in_row_order(t);
  std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(t.text(a, PLAYER_NAME).data(), t.text(b, PLAYER_NAME).data(), kNameWidth) < 0;
  });
  return rows;
}

std::vector<std::uint32_t> descending(const Table& t, std::int64_t (*key)(const Table&, std::uint32_t)) {
  std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
  keyed.reserve(t.row_count());
  for (std::uint32_t row = 0; row < t.row_count(); ++row) keyed.emplace_back(key(t, row), row);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::uint32_t> rows;
  rows.reserve(keyed.size());
  for (const auto& k : keyed) rows.push_back(k.second);
  return rows;
}

std::int64_t elo(const Table& t, std::uint32_t row) { return t.number(row, PLAYER_ELO); }
std::int64_t perf(const Table& t, std::uint32_t row) { return t.number(row, PLAYER_PERF); }
// The key as the order's key text states it; the same as Diff, which the
// rating stored.
std::int64_t perf_less_elo(const Table& t, std::uint32_t row) {
  return t.number(row, PLAYER_PERF) - t.number(row, PLAYER_ELO);
}

// A name's sort key: its 25 bytes as three big-endian words and the last
// byte, then the row, which no two keys share.  Words compare as the bytes
// in them do, unsigned, so the order is memcmp's.
struct NameKey {
  std::uint64_t words[3];
  std::uint64_t last_and_row;  // the 25th byte above the row number

  bool operator<(const NameKey& o) const {
    if (words[0] != o.words[0]) return words[0] < o.words[0];
    if (words[1] != o.words[1]) return words[1] < o.words[1];
    if (words[2] != o.words[2]) return words[2] < o.words[2];
    return last_and_row < o.last_and_row;
  }
};

NameKey name_key(const Table& t, std::uint32_t row) {
  const char* name = t.text(row, PLAYER_NAME).data();
  NameKey k;
  for (int w = 0; w < 3; ++w) {
    std::uint64_t word;
    std::memcpy(&word, name + 8 * w, 8);
    k.words[w] = __builtin_bswap64(word);
  }
  k.last_and_row = std::uint64_t(static_cast<unsigned char>(name[24])) << 32 | row;
  return k;
}

static_assert(kNameWidth == 25, "a name key holds 25 bytes");

// A descending number's sort key: the distance below a bound above every
// value, then the row, so that larger values come first and equal ones in
// row order.  Elo, Perf and their difference lie well within 2^31 of 0.
std::uint64_t descending_key(std::int64_t value, std::uint32_t row) {
  return std::uint64_t(std::int64_t(INT32_MAX) - value) << 32 | row;
}

static_assert(kPlayersFields[PLAYER_ELO].width <= 9 && kPlayersFields[PLAYER_PERF].width <= 9,
              "Elo, Perf and Perf - Elo lie within 2^31 of 0");

// The rows of the ranking: every row's key taken once, on `threads`
// threads, then sorted, and the rows read off the sorted keys.
template <class Key>
std::vector<std::uint32_t> ranked_rows(const Table& t, unsigned threads, Key (*key_of)(const Table&, std::uint32_t)) {
  const std::size_t n = t.row_count();
  std::vector<Key> keys(n);
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    for (std::size_t r = st.from; r < st.to; ++r) keys[r] = key_of(t, static_cast<std::uint32_t>(r));
  });
  parallel_sort(keys, threads);
  std::vector<std::uint32_t> rows(n);
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    for (std::size_t i = st.from; i < st.to; ++i) {
      if constexpr (std::is_same_v<Key, NameKey>)
        rows[i] = static_cast<std::uint32_t>(keys[i].last_and_row);
      else
        rows[i] = static_cast<std::uint32_t>(keys[i]);
    }
  });
  return rows;
}

std::uint64_t elo_key(const Table& t, std::uint32_t row) { return descending_key(elo(t, row), row); }
std::uint64_t perf_key(const Table& t, std::uint32_t row) { return descending_key(perf(t, row), row); }
std::uint64_t perf_less_elo_key(const Table& t, std::uint32_t row) {
  return descending_key(perf_less_elo(t, row), row);
}

std::vector<std::uint32_t> ranked_rows(const Table& t, Ranking ranking, unsigned threads) {
  switch (ranking) {
    case BY_NAME: return ranked_rows(t, threads, name_key);
    case BY_ELO: return ranked_rows(t, threads, elo_key);
    case BY_PERF: return ranked_rows(t, threads, perf_key);
    case BY_DIFF: return ranked_rows(t, threads, perf_less_elo_key);
  }
  return {};
}

}  // namespace

void create_ranking(Ranking ranking) {
  Table* t = db_table();
  if (!t) return;
  switch (ranking) {
    case BY_NAME: t->set_sorted_order("ordinamento", kKeyTexts[ranking], by_name(*t)); break;
    case BY_ELO: t->set_sorted_order("ordinamento", kKeyTexts[ranking], descending(*t, elo)); break;
    case BY_PERF: t->set_sorted_order("ordinamento", kKeyTexts[ranking], descending(*t, perf)); break;
    case BY_DIFF: t->set_sorted_order("ordinamento", kKeyTexts[ranking], descending(*t, perf_less_elo)); break;
  }
}

void create_ranking_on_all_cores(Ranking ranking, unsigned threads) {
  Table* t = db_table();
  if (!t) return;
  // A thread pays off from some tens of thousands of players on.
  threads = threads_for(t->row_count(), 32768, threads);
  t->set_sorted_order("ordinamento", kKeyTexts[ranking], ranked_rows(*t, ranking, threads));
}
