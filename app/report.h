// The list file temp.txt and the report text.
#pragma once

#include <cstddef>
#include <string>

#include "app/ranked_orders.h"

inline const char kListFile[] = "temp.txt";

// Lists every row of the selected player table, in its controlling order,
// to `file_name`: CR LF and a 51-byte row for each, then one 0x1A.  A file
// that cannot be created raises the create error.
void list_to_file(const std::string& file_name);

// Holds the list file for one run's four lists: another run in the same
// folder, which lists and reads back the same file, waits until this one has
// read back its last list.  A list file that cannot be opened is left to the
// first listing, which raises the create error.
class ListFileLock {
 public:
  explicit ListFileLock(const std::string& file_name);
  ~ListFileLock();
  ListFileLock(const ListFileLock&) = delete;
  ListFileLock& operator=(const ListFileLock&) = delete;

 private:
  int handle_;
};

// Appends one list block: the title, the header, the rules and the rows as
// read back from temp.txt.
void append_list_block(std::string& report, Ranking ranking);

// The length of the report of the four lists of `players` players.
std::size_t report_size(std::size_t players);
