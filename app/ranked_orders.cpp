// The four rankings of the player table, each one stable sort of its rows.
#include "app/ranked_orders.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "app/tournament_tables.h"
#include "app/work_areas.h"

namespace {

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

}  // namespace

void create_ranking(Ranking ranking) {
  Table* t = db_table();
  if (!t) return;
  switch (ranking) {
    case BY_NAME: t->set_sorted_order("ordinamento", "FIELD->Player", by_name(*t)); break;
    case BY_ELO: t->set_sorted_order("ordinamento", "FIELD->Elo", descending(*t, elo)); break;
    case BY_PERF: t->set_sorted_order("ordinamento", "FIELD->Perf", descending(*t, perf)); break;
    case BY_DIFF:
      t->set_sorted_order("ordinamento", "(field->Perf-field->Elo)", descending(*t, perf_less_elo));
      break;
  }
}
