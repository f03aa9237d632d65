// The list file temp.txt: its rows built from the player table, written in
// place through one descriptor, and the bounded lock around a run's four
// listings.
#include "app/list_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/file_access.h"
#include "platform/runtime_error.h"
#include "platform/worker_threads.h"

namespace {

// How long a run waits for another process's lock on the list file before it
// goes on without it.  The usual holder, another run's four listings, lets
// go within milliseconds; anything longer is a holder that may never let go.
constexpr std::chrono::seconds kLockWait(5);

// The lock holders of this process.  The tables are one per process, so a
// second run while the lock is held is nested in the holder (an event loop
// run inside it) or shares its tables from another thread: it is not a run
// to keep apart, and a nested one could only wait for the run it stands in.
// The lock belongs to each open file, so flock() would make it wait out the
// bound for nothing; it goes on at once instead.
std::atomic<int> holders{0};

// What "%*lld " gives for the field's width, without the cost of a
// formatted print for each of the four numbers of every row.
void append_number(std::string& out, std::int64_t value, int width) {
  char text[32];  // a 64-bit number, a sign and a blank, right-aligned in a field's width
  char* const end = text + sizeof text;
  char* p = end;
  *--p = ' ';
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  while (end - p < width + 1 && p > text) *--p = ' ';
  out.append(p, end);
}

int width_of(int field) { return players_fields()[field].width; }

// CR LF and one row: a blank, then the name and the four numbers, each in
// its field's width and followed by a blank.
std::size_t row_bytes() {
  return 2 + 1 + (width_of(PLAYER_NAME) + 1) + (width_of(PLAYER_ELO) + 1) + (width_of(PLAYER_PERF) + 1) +
         (width_of(PLAYER_DIFF) + 1) + (width_of(PLAYER_GAMES) + 1);
}

// The rows of the selected table in its controlling order.
std::string listing() {
  std::string rows;
  if (Table* t = db_table()) rows.reserve(listing_size(t->row_count()));
  const int elo = width_of(PLAYER_ELO), perf = width_of(PLAYER_PERF), diff = width_of(PLAYER_DIFF),
            games = width_of(PLAYER_GAMES);
  for (db_go_top(); !db_eof(); db_skip()) {
    rows += "\r\n ";
    rows += field_get_text(PLAYER_NAME);
    rows += ' ';
    append_number(rows, field_get_number(PLAYER_ELO), elo);
    append_number(rows, field_get_number(PLAYER_PERF), perf);
    append_number(rows, field_get_number(PLAYER_DIFF), diff);
    append_number(rows, field_get_number(PLAYER_GAMES), games);
  }
  return rows;
}

// `value` right-aligned in the `width` bytes at `out`, blanks in front.  It
// fits: a field of that width held it.
void format_number(char* out, std::int64_t value, int width) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* p = out + width;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && p > out);
  if (value < 0 && p > out) *--p = '-';
  while (p > out) *--p = ' ';
}

// One row of the listing at `out`, row_bytes() of them, as listing() builds it.
void format_row(const Table& t, std::uint32_t row, char* out) {
  *out++ = '\r';
  *out++ = '\n';
  *out++ = ' ';
  std::memcpy(out, t.text(row, PLAYER_NAME).data(), kNameWidth);
  out += kNameWidth;
  *out++ = ' ';
  for (int field : {PLAYER_ELO, PLAYER_PERF, PLAYER_DIFF, PLAYER_GAMES}) {
    const int width = kPlayersFields[field].width;
    format_number(out, t.number(row, field), width);
    out += width;
    *out++ = ' ';
  }
}

// A ranking visits the rows all over a table far larger than the caches, so
// the rows some places ahead are fetched while one is worked on.
constexpr std::size_t kAhead = 16;

// Calls row_to(i, row) for every place i of the order `players` walks, on
// `threads` threads, each a stretch of it; ahead(row) is told of the rows
// to come.
template <class Ahead, class RowTo>
void each_place(const Table& players, unsigned threads, Ahead ahead, RowTo row_to) {
  const std::vector<std::uint32_t>* sequence = players.walked_sequence();
  const auto row_at = [&](std::size_t i) { return sequence ? (*sequence)[i] : static_cast<std::uint32_t>(i); };
  const std::size_t n = players.row_count();
  run_jobs(threads, [&](unsigned t) {
    const Stretch st = stretch_of(n, threads, t);
    for (std::size_t i = st.from; i < st.to; ++i) {
      if (i + kAhead < st.to) ahead(row_at(i + kAhead));
      row_to(i, row_at(i));
    }
  });
}

}  // namespace

ListFileLock::ListFileLock(const std::string& file_name)
    : handle_(holders.fetch_add(1) == 0 ? open_locked(file_name, kLockWait) : -1) {}

ListFileLock::~ListFileLock() {
  FCLOSE(handle_);
  holders.fetch_sub(1);
}

std::string list_to_file(const std::string& file_name) {
  // Built before the file is written, so that a listing that fails here
  // leaves the last run's list in place.
  std::string rows = listing();
  write_list_file(file_name, rows);
  return rows;
}

void format_listing(const Table& players, char* out, unsigned threads) {
  const std::size_t bytes = row_bytes();
  each_place(
      players, threads,
      [&](std::uint32_t row) {
        const char* record = players.text(row, PLAYER_NAME).data();
        __builtin_prefetch(record);
        __builtin_prefetch(record + 64);
      },
      [&](std::size_t i, std::uint32_t row) { format_row(players, row, out + i * bytes); });
}

ListingCopier::ListingCopier(const Table& players, const char* rows, unsigned threads)
    : rows_(rows), place_(players.row_count()) {
  each_place(players, threads, [](std::uint32_t) {}, [&](std::size_t i, std::uint32_t row) {
    place_[row] = static_cast<std::uint32_t>(i);
  });
}

void ListingCopier::copy(const Table& players, char* out, unsigned threads) const {
  const std::size_t bytes = row_bytes();
  each_place(
      players, threads, [&](std::uint32_t row) { __builtin_prefetch(rows_ + place_[row] * bytes); },
      [&](std::size_t i, std::uint32_t row) { std::memcpy(out + i * bytes, rows_ + place_[row] * bytes, bytes); });
}

void write_list_file(const std::string& file_name, std::string_view rows) {
  int os_error = 0;
  const int handle = open_for_rewrite(file_name, &os_error);
  if (handle < 0) raise_error(file_error(EG_CREATE, 2015, "Create error", file_name, dos_error_code(os_error)));
  // A list cut short by a full disk would stand in temp.txt as complete, so
  // a failed write is an error like a failed create.
  const bool written = rewrite_file(handle, {rows, "\x1A"}, &os_error);
  FCLOSE(handle);
  if (!written) raise_error(file_error(EG_WRITE, 2016, "Write error", file_name, dos_error_code(os_error)));
}

std::size_t listing_size(std::size_t rows) { return rows * row_bytes(); }
