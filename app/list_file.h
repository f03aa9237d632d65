// The list file temp.txt: the listing of the player table in its controlling
// order, written in place to the file and handed back for the report, and
// the lock that keeps the four listings of runs in one folder apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <cstdint>
#include <vector>

#include "app/table.h"

inline const char kListFile[] = "temp.txt";

// Holds the list file for one run's four listings: another run in the same
// folder waits for it, up to a bound of a few seconds, so that temp.txt ends
// as one run's whole last listing.  A holder that keeps it longer only costs
// that wait, since the report never reads the file back.  A list file that
// cannot be opened is left to the first listing, which raises the create
// error.
class ListFileLock {
 public:
  explicit ListFileLock(const std::string& file_name);
  ~ListFileLock();
  ListFileLock(const ListFileLock&) = delete;
  ListFileLock& operator=(const ListFileLock&) = delete;

 private:
  int handle_;  // -1 where the file cannot be opened or this process held the lock already
};

// Lists every row of the selected player table, in its controlling order:
// CR LF and a 51-byte row for each.  The rows are built first, then written
// to the file (write_list_file).  The result is the listing as written,
// less the 0x1A.
std::string list_to_file(const std::string& file_name);

// The same rows, of every row of `players` in the order it walks, written
// at `out` (listing_size() bytes) on `threads` threads, each a stretch of
// the order.
void format_listing(const Table& players, char* out, unsigned threads);

// A listing kept for the ones after it, which copy its rows in their own
// order rather than format them again: a row's text is the same in every
// list, and one line of a listing costs far less to fetch than the table
// rows it was formatted from.
class ListingCopier {
 public:
  // `rows`: the listing of `players` in the order it walks now, which must
  // stay as it is while the copier is used.
  ListingCopier(const Table& players, const char* rows, unsigned threads);
  // What format_listing writes for `players` in the order it walks now.
  void copy(const Table& players, char* out, unsigned threads) const;

 private:
  const char* rows_;
  std::vector<std::uint32_t> place_;  // place_[row]: where the row stands in rows_
};

// Makes `rows` and one 0x1A the content of `file_name`, created when
// missing (a regular file only, never through a link).  A file that cannot
// be created raises the create error, a write that fails the write error.
void write_list_file(const std::string& file_name, std::string_view rows);

// The bytes of a listing of `rows` rows, less the 0x1A.
std::size_t listing_size(std::size_t rows);
