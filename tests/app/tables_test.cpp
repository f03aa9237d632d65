// The two tables and their fields: how a field stores a text or a number,
// which numbers fit, the data-width error, work areas and dropping.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#include "app/field_rules.h"
#include "app/table.h"
#include "app/performance_run.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/runtime_error.h"

namespace {

// Stores `value` in a field of `width`: the number read back, or the error.
std::string stored(Number value, int width) {
  std::int64_t out;
  return number_for_field(value, width, &out) ? std::to_string(out) : "error";
}

class TablesTest : public testing::Test {
 protected:
  void open_games() {
    ASSERT_TRUE(db_create(kGamesTable, games_fields()));
    db_select("1");
    db_use(kGamesTable);
  }
  void open_players() {
    ASSERT_TRUE(db_create(kPlayersTable, players_fields()));
    db_select("2");
    db_use(kPlayersTable);
  }

  ReleaseTablesOnExit release;
};

// Row i of the growth tests: its own name and rating.
std::string name_of(std::uint32_t i) { return "Player " + std::to_string(i); }
std::int64_t rating_of(std::uint32_t i) { return i % 99999; }

void put_row(Table& t, std::uint32_t row, std::uint32_t i) {
  t.put_text(row, GAME_WHITE, name_of(i));
  t.put_number(row, GAME_WHITE_ELO, Number::integer(rating_of(i)));
}

// The first of rows [0, count) that does not read back as put_row(i, i)
// wrote it, or count.
std::uint32_t first_wrong_row(const Table& t, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name = name_of(i);
    if (t.text(i, GAME_WHITE) != name + std::string(25 - name.size(), ' ') ||
        t.text(i, GAME_BLACK) != std::string(25, ' ') || t.number(i, GAME_WHITE_ELO) != rating_of(i) ||
        t.number(i, GAME_BLACK_ELO) != 0)
      return i;
  }
  return count;
}

// Run in a child process: a games table of 1,000 rows under an address
// space a little larger than what is mapped already.  Room past it must be
// refused with std::bad_alloc, the rows kept, and the table still usable.
void grow_table_past_the_address_space_limit() {
  Table t(games_fields());
  for (std::uint32_t i = 0; i < 1000; ++i) put_row(t, t.append_blank(), i);
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (std::size_t(64) << 20);
  ::setrlimit(RLIMIT_AS, &limit);
  int refused = 0;
  try {
    t.reserve(UINT32_MAX);
  } catch (const std::bad_alloc&) {
    ++refused;
  }
  try {
    t.memory_for_next_rows(UINT32_MAX - 1000);
  } catch (const std::bad_alloc&) {
    ++refused;
  }
  bool kept = t.row_count() == 1000 && first_wrong_row(t, 1000) == 1000;
  for (std::uint32_t i = 1000; i < 5000; ++i) put_row(t, t.append_blank(), i);
  bool grown = t.row_count() == 5000 && first_wrong_row(t, 5000) == 5000;
  std::fprintf(stderr, "[refused %d kept %d grown %d]\n", refused, kept, grown);
  std::_Exit(0);
}

}  // namespace

TEST(FieldRules, TextsAreCutOrPaddedAtTheByte) {
  char field[25];
  store_text(field, 25, "1-0");
  EXPECT_EQ(std::string(field, 25), "1-0" + std::string(22, ' '));
  store_text(field, 25, std::string(30, 'n'));
  EXPECT_EQ(std::string(field, 25), std::string(25, 'n'));
  // A two-byte letter straddling the 25th byte keeps its first byte.
  store_text(field, 25, std::string(24, 'a') + "\xC3\xA9");
  EXPECT_EQ(std::string(field, 25), std::string(24, 'a') + "\xC3");
}

TEST(FieldRules, RoundingHalvesAwayFromZero) {
  struct Case {
    double value;
    const char* result;
  } cases[] = {
      {2450.5, "2451"},  {2451.5, "2452"},    {-0.5, "-1"},     {-0.4, "0"},       {-200.5, "-201"},
      {2450.4999, "2450"}, {2400.5, "2401"},  {0.49999999999999994, "0"},          {17.0, "17"},
      // Falls short of a half only in the seventeenth significant digit.
      {2450.4999999999995, "2451"},           {2450.499999999999, "2450"},
      {99999.49, "99999"}, {99999.5, "error"}, {-9999.49, "-9999"}, {-9999.5, "error"},
      {INFINITY, "error"}, {-INFINITY, "error"}, {NAN, "error"},
  };
  for (const Case& c : cases) EXPECT_EQ(stored(Number::real(c.value), 5), c.result) << c.value;
}

TEST(FieldRules, WidthLimits) {
  struct Case {
    std::int64_t value;
    int width;
    const char* result;
  } cases[] = {
      {2400, 5, "2400"},           {99999, 5, "99999"},          {-9999, 5, "-9999"},
      {100000, 5, "error"},        {-10000, 5, "error"},         {999999999, 9, "999999999"},
      {-99999999, 9, "-99999999"}, {1000000000, 9, "error"},     {-100000000, 9, "error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stored(Number::integer(c.value), c.width), c.result) << c.value << " in width " << c.width;
}

// The narrowest and the widest numeric fields there can be.  At width 18
// the bounds themselves have no double, so a rounded fraction is held to
// the powers of ten around them.
TEST(FieldRules, WidthLimitsAtTheEndsOfTheRange) {
  struct Case {
    Number value;
    int width;
    const char* result;
  } cases[] = {
      {Number::integer(9), 1, "9"},
      {Number::integer(0), 1, "0"},
      {Number::integer(10), 1, "error"},
      {Number::integer(-1), 1, "error"},
      {Number::real(-0.4), 1, "0"},
      {Number::real(-0.5), 1, "error"},
      {Number::real(9.5), 1, "error"},
      {Number::integer(999'999'999'999'999'999), 18, "999999999999999999"},
      {Number::integer(-99'999'999'999'999'999), 18, "-99999999999999999"},
      {Number::integer(1'000'000'000'000'000'000), 18, "error"},
      {Number::integer(-100'000'000'000'000'000), 18, "error"},
      {Number::real(999'999'999'999'999'872.0), 18, "999999999999999872"},
      {Number::real(-99'999'999'999'999'984.0), 18, "-99999999999999984"},
      {Number::real(1e18), 18, "error"},
      {Number::real(-1e17), 18, "error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stored(c.value, c.width), c.result) << c.value.value() << " in width " << c.width;
}

static_assert(largest_fitting(1) == 9 && smallest_fitting(1) == 0);
static_assert(largest_fitting(9) == 999'999'999 && smallest_fitting(9) == -99'999'999);
static_assert(!is_numeric_width(0) && is_numeric_width(1) && is_numeric_width(18) && !is_numeric_width(19));
static_assert(!numeric_widths_fit(std::array<FieldDef, 2>{{{"Name", 'C', 40, 0}, {"Big", 'N', 19, 0}}}));
static_assert(numeric_widths_fit(std::array<FieldDef, 2>{{{"Name", 'C', 40, 0}, {"Big", 'N', 18, 0}}}));

// No numeric field can be wider than 64 bits hold, or empty: no caller can
// reach the field rules with such a width.  A text field may be any width.
TEST(TableFields, NumericWidthsOutsideOneToEighteenAreRefused) {
  for (int width : {-1, 0, 19, 20, 1000})
    EXPECT_THROW(Table({{"Player", 'C', kNameWidth, 0}, {"Sum", 'N', width, 0}}), std::invalid_argument) << width;
  for (int width : {1, 5, 9, 18}) EXPECT_NO_THROW(Table({{"Sum", 'N', width, 0}})) << width;
  EXPECT_NO_THROW(Table({{"Note", 'C', 40, 0}}));
}

TEST_F(TablesTest, NewRowsAreBlankAndReadBackStoredForms) {
  open_games();
  EXPECT_TRUE(db_eof());
  db_append_blank();
  EXPECT_FALSE(db_eof());
  EXPECT_EQ(field_get_text(GAME_WHITE), std::string(25, ' '));
  EXPECT_EQ(field_get_text(GAME_RESULT), std::string(10, ' '));
  EXPECT_EQ(field_get_number(GAME_WHITE_ELO), 0);
  field_put(GAME_RESULT, "1-0");
  field_put(GAME_WHITE_ELO, Number::real(2450.5));
  EXPECT_EQ(field_get_text(GAME_RESULT), "1-0       ");
  EXPECT_EQ(field_get_number(GAME_WHITE_ELO), 2451);
}

TEST_F(TablesTest, AtTheEndReadsAreBlankAndAssignmentsStoreNothing) {
  open_games();
  field_put(GAME_BLACK, "Nobody");
  field_put(GAME_WHITE_ELO, Number::integer(100000));  // dropped: no error
  EXPECT_EQ(db_table()->row_count(), 0u);
  db_append_blank();
  db_go_top();
  db_skip();
  ASSERT_TRUE(db_eof());
  EXPECT_EQ(field_get_text(GAME_BLACK), std::string(25, ' '));
  EXPECT_EQ(field_get_number(GAME_BLACK_ELO), 0);
  db_go_top();
  EXPECT_EQ(field_get_text(GAME_BLACK), std::string(25, ' '));
}

TEST_F(TablesTest, DataWidthErrorNamesTheFieldAndStopsTheStores) {
  open_games();
  db_append_blank();
  try {
    field_put(GAME_WHITE_ELO, Number::integer(100000));
    field_put(GAME_BLACK_ELO, Number::integer(2000));
    FAIL() << "no error raised";
  } catch (const RunTimeException& e) {
    const RunTimeError& err = e.error();
    EXPECT_EQ(err.subsystem, "DBFNTX");
    EXPECT_EQ(err.sub_code, 1021);
    EXPECT_EQ(err.gen_code, 34);
    EXPECT_EQ(err.description, "Data width error");
    EXPECT_EQ(err.operation, "WHITEELO");
    EXPECT_EQ(err.os_code, 0);
    EXPECT_STREQ(e.what(), "Error DBFNTX/1021  Data width error: WHITEELO");
  }
  EXPECT_EQ(field_get_number(GAME_BLACK_ELO), 0);
}

TEST_F(TablesTest, WorkAreasKeepTheirOwnPositions) {
  open_games();
  for (const char* name : {"a", "b", "c"}) {
    db_append_blank();
    field_put(GAME_WHITE, name);
  }
  db_go_top();
  db_skip();
  open_players();
  db_append_blank();
  field_put(PLAYER_NAME, "p");
  db_select("1");
  EXPECT_EQ(field_get_text(GAME_WHITE).substr(0, 1), "b");
  db_select("2");
  EXPECT_EQ(field_get_text(PLAYER_NAME).substr(0, 1), "p");
}

TEST_F(TablesTest, FieldNamesMatchInAnyCase) {
  open_games();
  EXPECT_EQ(db_table()->field_index("whiteelo"), GAME_WHITE_ELO);
  EXPECT_EQ(db_table()->field_index("BLACK"), GAME_BLACK);
  EXPECT_EQ(db_table()->field_index("Nope"), -1);
  EXPECT_EQ(db_table()->field_name_upper(GAME_WHITE_ELO), "WHITEELO");
}

TEST_F(TablesTest, DropRemovesTheTableAndItsRows) {
  open_games();
  db_append_blank();
  EXPECT_FALSE(db_create("MEM:partite", games_fields()));  // the prefix in any case
  db_close_all();
  EXPECT_TRUE(db_drop(kGamesTable));
  EXPECT_FALSE(db_drop(kGamesTable));
  EXPECT_FALSE(db_drop("mem:nothing"));
  open_games();
  EXPECT_EQ(db_table()->row_count(), 0u);
}

// Growth from one page past the size that gets huge-page advice, row by row
// and a scratch table at a time: every row keeps its values, the room at
// least doubles each time it changes, and new rows are blank.
TEST(TableRows, KeepTheirValuesThroughGrowth) {
  Table t(games_fields()), scratch(games_fields());
  std::uint64_t room = t.room_rows();
  std::uint32_t count = 0;
  while (count < 100000) {
    if (count % 3 == 0) {
      scratch.discard_rows();
      for (int k = 0; k < 700; ++k) put_row(scratch, scratch.append_blank(), count + k);
      t.append_rows(scratch);
      count += 700;
      EXPECT_EQ(t.current(), count - 1);
    } else {
      put_row(t, t.append_blank(), count++);
    }
    ASSERT_EQ(t.row_count(), count);
    if (t.room_rows() != room) {
      ASSERT_GE(t.room_rows(), std::max<std::uint64_t>(2 * room, count));
      room = t.room_rows();
    }
  }
  EXPECT_GT(room * t.memory_for_next_rows(1).second, std::uint64_t(4) << 20);
  EXPECT_EQ(first_wrong_row(t, count), count);
}

TEST(TableRows, DiscardingKeepsTheRoomAndNewRowsAreBlank) {
  Table t(games_fields());
  for (std::uint32_t i = 0; i < 3000; ++i) put_row(t, t.append_blank(), i);
  std::uint64_t room = t.room_rows();
  t.discard_rows();
  EXPECT_EQ(t.row_count(), 0u);
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.room_rows(), room);
  t.append_blank();
  EXPECT_EQ(t.text(0, GAME_WHITE), std::string(25, ' '));
  EXPECT_EQ(t.number(0, GAME_WHITE_ELO), 0);
}

// The memory of the next rows lies right behind the last row, holds them
// all, and writing it changes no row.
TEST(TableRows, MemoryForTheNextRowsLiesBehindTheRows) {
  Table t(games_fields());
  for (std::uint32_t i = 0; i < 10; ++i) put_row(t, t.append_blank(), i);
  auto [memory, bytes] = t.memory_for_next_rows(100000);
  const std::size_t record = bytes / 100000;
  EXPECT_EQ(bytes % 100000, 0u);
  EXPECT_GE(t.room_rows(), 100010u);
  EXPECT_EQ(static_cast<const char*>(memory), t.text(9, GAME_WHITE).data() + record);
  std::memset(memory, 'x', bytes);
  EXPECT_EQ(first_wrong_row(t, 10), 10u);
  put_row(t, t.append_blank(), 10);  // over the written bytes: a blank row
  EXPECT_EQ(first_wrong_row(t, 11), 11u);
}

TEST(TableRows, RoomTheSystemRefusesIsStdBadAllocAndTheRowsStay) {
  EXPECT_EXIT(grow_table_past_the_address_space_limit(), ::testing::ExitedWithCode(0),
              "\\[refused 2 kept 1 grown 1\\]");
}
