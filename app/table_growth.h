// How a table filled in large batches grows: room reserved from a guess at
// the rows still to come, and the memory of the next rows made resident on
// all cores ahead of their first writes, which are what a big table costs
// most.  The import's merge grows the games table so.
#pragma once

#include <cstdint>

#include "app/table.h"
#include "platform/memory_advice.h"

class RoomAhead {
 public:
  RoomAhead(Table& table, unsigned threads) : table_(table), threads_(threads) {}

  // Before the `rows` that the part [begin, end) of a file of `size` bytes
  // gives are appended.  The table never grows while its room is being
  // made resident: when the rows would not fit, that is first waited for.
  void before_rows(std::uint32_t rows, long long begin, long long end, long long size);

 private:
  void make_room(std::uint32_t rows, long long begin, long long end, long long size);

  Table& table_;
  unsigned threads_;
  std::uint64_t prefaulted_ = 0;  // rows
  Prefaulter prefaulter_;
};
