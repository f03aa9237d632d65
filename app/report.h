// The report text: four list blocks, each a title, the column header, a
// rule, the listing and the rule again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/ranked_orders.h"

// An empty report with room for the four lists of `players` players, its
// memory already resident so that the appends only copy.
std::string empty_report(std::size_t players);

// Appends one list block: the title, the header, the rules and the rows of
// the listing (list_to_file()).
void append_list_block(std::string& report, Ranking ranking, std::string_view rows);

// The report of `players` players at its full length, for its bytes to be
// written in place.  Its room is taken at once; setting its length, which
// touches every page of it, goes on on a thread of its own while the caller
// ranks the first list, until wait(); where the report is small or no
// thread can be had, at once.
class FullSizeReport {
 public:
  // Throws std::bad_alloc when the system refuses the room.
  explicit FullSizeReport(std::size_t players);
  ~FullSizeReport() { finish(); }
  FullSizeReport(const FullSizeReport&) = delete;
  FullSizeReport& operator=(const FullSizeReport&) = delete;

  // The report at its full length, once it is.
  std::string& wait();

 private:
  void finish();

  std::string report_;
  std::size_t size_;
  std::vector<std::thread> maker_;  // none, or the one at work
};

// Writes the block of `ranking` in `report` from `at` on, with room for
// `listing_bytes` bytes of listing between its rules, and moves `at` behind
// it.  Gives where the listing goes.
char* place_list_block(std::string& report, std::size_t& at, Ranking ranking, std::size_t listing_bytes);

// The length of the report of the four lists of `players` players.
std::size_t report_size(std::size_t players);
