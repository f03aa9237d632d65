// FGETLINE: cuts a file into lines.  A line ends at CR LF, at LF, or at a CR
// that no LF follows; the line end is not part of the line.  The bytes after
// the last line end form one last line.  Zero bytes are ordinary bytes and a
// line has no length limit.
//
// The file is read through one large buffer, and each byte is looked at a
// bounded number of times however the line ends are spread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class LineReader {
 public:
  explicit LineReader(int handle, std::size_t block_size = 1 << 20);

  // The next line, valid until the next call; false at the end of the data
  // (a read failure counts as the end).
  bool next(std::string_view& line);

 private:
  std::size_t find_line_end(std::size_t from);
  void fill();

  int handle_;
  std::unique_ptr<char[]> buffer_;  // not zeroed: a small file touches a page, not the whole buffer
  std::size_t capacity_;
  std::size_t begin_ = 0;  // start of the next line
  std::size_t end_ = 0;    // end of the bytes read so far
  std::size_t next_cr_;    // position of the next CR, or npos: not searched
  std::size_t next_lf_;
  bool at_end_ = false;
};

// The reader's contract as a routine: 0 and the line when one was read, -1
// at the end of the data.
int FGETLINE(LineReader& reader, std::string& line);
