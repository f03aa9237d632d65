// The line ends of a text that the edit box shows.  Qt's document keeps no
// line end as it came: CR LF, lone CR, lone LF and the characters that it
// reads as breaks all become the same break.  The box therefore writes each
// line end as a line separator, every kLinesPerBlock-th as a block break,
// and keeps the kinds in a record: run-length coded, a few bytes for a text
// whose lines all end alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class LineEnd : std::uint8_t {
  cr_lf,
  cr,
  lf,
  line_separator,       // U+2028
  paragraph_separator,  // U+2029
  frame_start,          // U+FDD0, which Qt's document takes for a frame's start
  frame_end,            // U+FDD1
};

// What a line end stands for in the text's UTF-8.
std::string_view utf8_of(LineEnd end);

// Qt's document costs about as much per block as the whole performance run
// spends per report row, so a report of tens of thousands of rows is shown
// in blocks of this many lines.
constexpr std::size_t kLinesPerBlock = 32;

class LineEndRecord {
 public:
  void add(LineEnd end);
  void clear();
  std::size_t count() const { return count_; }

  // The kinds in the order they were added.
  class Reader {
   public:
    explicit Reader(const LineEndRecord& record) : record_(record) {}
    // The next kind; CR LF once all have been read.
    LineEnd next();

   private:
    const LineEndRecord& record_;
    std::size_t at_ = 0;         // in the record's coded runs
    bool open_run_read_ = false;  // the run not yet coded
    LineEnd kind_ = LineEnd::cr_lf;
    std::size_t left_ = 0;  // of the current run
  };
  Reader reader() const { return Reader(*this); }

 private:
  void code_run();

  // A run is one byte, its kind in the top 3 bits and its length less one
  // in the low 5, up to 31; from 32 on, the low 5 bits are all set and the
  // length less 32 follows, 7 bits a byte, low bits first.
  std::vector<std::uint8_t> runs_;
  LineEnd kind_ = LineEnd::cr_lf;  // of the last run, not yet coded
  std::size_t run_ = 0;
  std::size_t count_ = 0;
};

// Writes units[0, n), a piece of the text, to `out` as the document is to
// hold it: each line end (CR LF, a lone CR or LF, U+2028, U+2029, U+FDD0,
// U+FDD1) becomes U+2028, every kLinesPerBlock-th counted over the whole text
// a block break ('\n'), its kind added to `ends`.  Gives the units written,
// at most n; `out` is another array, with room for n units, all of which may
// be written.  A CR that ends a piece with more text to come is to be held
// over to the next, where an LF may complete it.
std::size_t group_lines(const char16_t* units, std::size_t n, char16_t* out, LineEndRecord& ends);
