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

// The bytes that end a line.  A scan that looks only for tags may take each
// byte of a CR LF as a line end of its own: the empty line between them holds
// no tag.
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [p, end), or end: 16 bytes at a time.
const char* next_line_end(const char* p, const char* end);

class LineReader {
 public:
  explicit LineReader(int handle, std::size_t block_size = 1 << 20);

  // The next line, valid until the next call; false at the end of the data
  // (a read failure counts as the end).
  bool next(std::string_view& line);

 private:
  void fill();

  int handle_;
  std::unique_ptr<char[]> buffer_;  // not zeroed: a small file touches a page, not the whole buffer
  std::size_t capacity_;
  std::size_t begin_ = 0;  // start of the next line
  std::size_t end_ = 0;    // end of the bytes read so far
  bool at_end_ = false;
};

// The reader's contract as a routine: 0 and the line when one was read, -1
// at the end of the data.
int FGETLINE(LineReader& reader, std::string& line);
