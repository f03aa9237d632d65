// The import's five tag tests and value extraction, done the quick way: a
// line is looked at only where an opening bracket is followed by W, B or R,
// and values are built only for the lines that pass a test.  A line met in
// pieces (longer than a read buffer) is handled piece by piece in bounded
// memory.  Both ways give what the line-by-line import gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/pgn_tags.h"
#include "app/text_helpers.h"
#include "app/tournament_tables.h"

// The first position in [from, end) where '[' is followed by 'W', 'B' or 'R',
// or end.  Every test text begins so.
const char* next_tag_candidate(const char* from, const char* end);

// The bit (1 << TagIndex) of the test text that begins at `at`, or 0; only
// the bytes before `end` are read.
unsigned tag_at(const char* at, const char* end);

// The set of tests (bits 1 << TagIndex) that `line` passes.
unsigned tags_in_line(std::string_view line);

// ATREPL(closing, ATREPL(opening, line)): a part of the line itself for the
// usual tag line, else built in `out` with `scratch` for the middle step
// (neither allocates once it has grown).
std::string_view extract_value(std::string_view opening, std::string_view line, std::string& scratch,
                               std::string& out);

// What a value fed in pieces stores: the first 25 bytes of a name or a
// result, or the number that VAL reads from a rating.  The rest is dropped
// on the way, and full() tells when nothing more can change it.
class ValueHead {
 public:
  explicit ValueHead(bool rating) : rating_(rating) {}
  void feed(std::string_view piece) {
    if (rating_)
      number_.feed(piece);
    else
      head_.append(piece.substr(0, kHead - head_.size()));
  }
  bool full() const { return rating_ ? number_.ended() : head_.size() == kHead; }
  const std::string& head() const { return head_; }
  Number number() const { return number_.number(); }

 private:
  // All that a name or a result keeps of its value.
  static constexpr std::size_t kHead = kNameWidth;
  static_assert(kHead == widest_text_field(kGamesFields), "the widest text field of the games table");
  bool rating_;
  std::string head_;
  NumberReader number_;
};

// One line met in pieces: which tests it passes and what the five values
// store, each as if the whole line had been at hand.
class LongLine {
 public:
  LongLine();
  void feed(std::string_view piece);
  void finish();
  unsigned tags() const { return tags_; }
  // Valid after finish(): the head of a name's or result's value (empty for
  // a rating), and VAL of a rating's value (0 for the others).
  const std::string& value_head(int tag) const { return heads_[tag].head(); }
  Number rating(int tag) const { return heads_[tag].number(); }

 private:
  unsigned tags_ = 0;
  std::string edge_;  // the last bytes of the line so far, for tests across pieces
  PieceRemover openings_[TAG_COUNT];
  PieceRemover closings_[TAG_COUNT];
  ValueHead heads_[TAG_COUNT];
};
