// The import's five tag tests and value extraction, done the quick way: a
// line is looked at only where an opening bracket is followed by W, B or R,
// and values are built only for the lines that pass a test.  A line met in
// pieces (longer than a read buffer) is handled piece by piece in bounded
// memory.  Both ways give what the line-by-line import gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum TagIndex : int { TAG_WHITE, TAG_BLACK, TAG_RESULT, TAG_WHITE_ELO, TAG_BLACK_ELO, TAG_COUNT };

struct TagText {
  std::string_view test;     // "[White "
  std::string_view opening;  // "[White \""
  int field;                 // of the games table
  bool rating;
};

// The five tags in the order the import tests them.
extern const TagText kTagTexts[TAG_COUNT];
inline constexpr std::string_view kTagClosing = "\"]";
inline constexpr std::size_t kLongestTest = 10;  // "[WhiteElo "

// The first position in [from, end) where '[' is followed by 'W', 'B' or 'R',
// or end.  Every test text begins so.
const char* next_tag_candidate(const char* from, const char* end);

// The first CR or LF in [p, end), or end.
const char* next_line_end(const char* p, const char* end);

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

// The leading part of a value that decides what it stores: the first 25
// bytes of a name or result; for a rating, what VAL reads (its sign, digits
// and point).  Fed in pieces; the rest is dropped on the way.
class ValueHead {
 public:
  explicit ValueHead(bool rating) : rating_(rating) {}
  void feed(std::string_view piece);
  const std::string& head() const { return head_; }

 private:
  bool rating_;
  enum { SPACE, NUMBER, DONE } phase_ = SPACE;
  bool point_ = false;
  std::string head_;
};

// ATREPL(search, text, "") with the text fed in pieces: occurrences found
// from left to right and removed, also where one straddles two pieces.
class PieceRemover {
 public:
  explicit PieceRemover(std::string_view search) : search_(search) {}
  template <typename Out>
  void feed(std::string_view piece, Out&& out);
  template <typename Out>
  void finish(Out&& out) {
    if (!held_.empty()) out(std::string_view(held_));
    held_.clear();
  }

 private:
  std::string_view search_;
  std::string held_;  // the last bytes, which may begin an occurrence
  std::string joined_;
};

// One line met in pieces: which tests it passes and the heads of the five
// values, each as if the whole line had been at hand.
class LongLine {
 public:
  LongLine();
  void feed(std::string_view piece);
  void finish();
  unsigned tags() const { return tags_; }
  // The head of the tag's value (ValueHead); valid after finish().
  const std::string& value_head(int tag) const { return heads_[tag].head(); }

 private:
  unsigned tags_ = 0;
  std::string edge_;  // the last bytes of the line so far, for tests across pieces
  PieceRemover openings_[TAG_COUNT];
  PieceRemover closings_[TAG_COUNT];
  ValueHead heads_[TAG_COUNT];
};

template <typename Out>
void PieceRemover::feed(std::string_view piece, Out&& out) {
  if (!held_.empty()) {
    joined_.assign(held_);
    joined_.append(piece);
    held_.clear();
    piece = joined_;
  }
  const std::size_t m = search_.size();
  std::size_t from = 0;
  for (std::size_t at; (at = piece.find(search_, from)) != std::string_view::npos; from = at + m)
    out(piece.substr(from, at - from));
  // An occurrence can still begin in the last m - 1 bytes; they wait for the
  // next piece.
  std::size_t keep = piece.size() >= m - 1 ? piece.size() - (m - 1) : 0;
  if (keep < from) keep = from;
  if (keep > from) out(piece.substr(from, keep - from));
  std::string rest(piece.substr(keep));
  held_.swap(rest);
}
