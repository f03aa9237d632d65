// The growth of a table filled in large batches: room reserved from a guess
// and memory made resident some way ahead of the rows.
#include "app/table_growth.h"

#include <algorithm>
#include <cstdint>

namespace {

// How many rows are made resident ahead of the appends.
constexpr std::uint64_t kPrefaultRows = 1u << 18;
// The most rows reserved from a guess: a gigabyte or so; a table larger
// still grows as it must, geometrically.
constexpr std::uint32_t kRoomCap = 1u << 24;

}  // namespace

void RoomAhead::before_rows(std::uint32_t rows, long long begin, long long end, long long size) {
  make_room(rows, begin, end, size);
  if (std::uint64_t(table_.row_count()) + rows > table_.room_rows()) prefaulter_.finish();
}

// The rows the file seems to hold are guessed afresh from each part: one
// long annotated game in front must not hold the guess down.  Room is
// reserved for a quarter more, which costs no memory until written, and at
// least twice the room there was, so that the table grows only a few times
// (and copies no row once it takes megabytes: platform/growable_memory.h).
void RoomAhead::make_room(std::uint32_t rows, long long begin, long long end, long long size) {
  std::uint64_t needed = std::uint64_t(table_.row_count()) + rows;
  if (needed <= prefaulted_) return;
  prefaulter_.finish();
  double rest = static_cast<double>(size - end) / static_cast<double>(std::max(1ll, end - begin));
  double expected = std::min(needed + rows * rest, double(UINT32_MAX));
  prefaulted_ =
      std::max(needed, std::min<std::uint64_t>(needed + kPrefaultRows, static_cast<std::uint64_t>(expected)));
  if (prefaulted_ > table_.room_rows()) {
    double room = std::max({double(prefaulted_), 2.0 * table_.room_rows(), std::min(1.25 * expected, double(kRoomCap))});
    table_.reserve(static_cast<std::uint32_t>(std::min(room, double(UINT32_MAX))));
  }
  auto [memory, bytes] = table_.memory_for_next_rows(static_cast<std::uint32_t>(prefaulted_ - table_.row_count()));
  prefaulter_.start(memory, bytes, threads_);
}
