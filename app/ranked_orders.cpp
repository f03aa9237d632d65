// The four rankings of the player table: each one stable sort of its rows,
// or its keys taken once and sorted on all cores.
#include "app/ranked_orders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <memory>
#include <utility>

#include "app/parallel_sort.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/memory_advice.h"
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

// The rows by name: every row's key taken once, on `threads` threads, the
// keys sorted, and the rows read off them.
std::vector<std::uint32_t> rows_by_name(const Table& t, unsigned threads) {
  const std::size_t n = t.row_count();
  std::unique_ptr<NameKey[]> keys(new NameKey[n]);
  advise_huge_pages(keys.get(), n * sizeof(NameKey));
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    for (std::size_t r = st.from; r < st.to; ++r) keys[r] = name_key(t, static_cast<std::uint32_t>(r));
  });
  parallel_sort(keys, n, threads);
  std::vector<std::uint32_t> rows(n);
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    for (std::size_t i = st.from; i < st.to; ++i) rows[i] = static_cast<std::uint32_t>(keys[i].last_and_row);
  });
  return rows;
}

// The rows by a number, largest first and equal ones in row order: a
// counting sort, since the numbers span a small range (fields of width 5
// and their difference).  Each thread counts the numbers of a stretch of
// rows; the counts give each thread its place for each number, from the
// largest down; then each thread puts the rows of its stretch in place.
std::vector<std::uint32_t> rows_descending(const Table& t, std::int64_t (*key)(const Table&, std::uint32_t),
                                           unsigned threads) {
  const std::size_t n = t.row_count();
  std::vector<std::uint32_t> rows(n);
  if (n == 0) return rows;
  std::unique_ptr<std::int32_t[]> keys(new std::int32_t[n]);
  std::vector<std::int32_t> lows(threads, INT32_MAX), highs(threads, INT32_MIN);
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    std::int32_t low = INT32_MAX, high = INT32_MIN;
    for (std::size_t r = st.from; r < st.to; ++r) {
      keys[r] = static_cast<std::int32_t>(key(t, static_cast<std::uint32_t>(r)));
      low = std::min(low, keys[r]);
      high = std::max(high, keys[r]);
    }
    lows[j] = low;
    highs[j] = high;
  });
  const std::int32_t high = *std::max_element(highs.begin(), highs.end());
  const std::size_t span = std::size_t(std::int64_t(high) - *std::min_element(lows.begin(), lows.end())) + 1;
  // places[j * span + (high - number)]: first a count, then a place.
  std::unique_ptr<std::uint32_t[]> places(new std::uint32_t[threads * span]());
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    std::uint32_t* counts = places.get() + j * span;
    for (std::size_t r = st.from; r < st.to; ++r) ++counts[high - keys[r]];
  });
  std::uint32_t place = 0;
  for (std::size_t k = 0; k < span; ++k)
    for (unsigned j = 0; j < threads; ++j) place += std::exchange(places[j * span + k], place);
  run_jobs(threads, [&](unsigned j) {
    const Stretch st = stretch_of(n, threads, j);
    std::uint32_t* at = places.get() + j * span;
    for (std::size_t r = st.from; r < st.to; ++r) rows[at[high - keys[r]]++] = static_cast<std::uint32_t>(r);
  });
  return rows;
}

static_assert(kPlayersFields[PLAYER_ELO].width <= 9 && kPlayersFields[PLAYER_PERF].width <= 9,
              "Elo, Perf and Perf - Elo fit 32 bits");

std::vector<std::uint32_t> ranked_rows(const Table& t, Ranking ranking, unsigned threads) {
  switch (ranking) {
    case BY_NAME: return rows_by_name(t, threads);
    case BY_ELO: return rows_descending(t, elo, threads);
    case BY_PERF: return rows_descending(t, perf, threads);
    case BY_DIFF: return rows_descending(t, perf_less_elo, threads);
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
