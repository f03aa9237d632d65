#include "app/tag_scan.h"

#include <cstring>

#include "app/tournament_rating.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const TagText kTagTexts[TAG_COUNT] = {
    {"[White ", "[White \"", GAME_WHITE, false},
    {"[Black ", "[Black \"", GAME_BLACK, false},
    {"[Result ", "[Result \"", GAME_RESULT, false},
    {"[WhiteElo ", "[WhiteElo \"", GAME_WHITE_ELO, true},
    {"[BlackElo ", "[BlackElo \"", GAME_BLACK_ELO, true},
};

namespace {

bool is_tag_initial(char c) { return c == 'W' || c == 'B' || c == 'R'; }

bool begins_with(const char* at, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
}

void remove_all(std::string_view search, std::string_view text, std::string& out) {
  out.clear();
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size())
    out.append(text.substr(from, at - from));
  out.append(text.substr(from));
}

}  // namespace

// Move text holds an opening bracket every few dozen bytes ("[%clk"), so the
// bracket alone is no rare byte; the bracket with a tag's initial behind it
// is, and sixteen positions are tested at once.
const char* next_tag_candidate(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i bracket = _mm_set1_epi8('['), w = _mm_set1_epi8('W'), b = _mm_set1_epi8('B'),
                r = _mm_set1_epi8('R');
  while (end - p >= 17) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    __m128i initial = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, w), _mm_cmpeq_epi8(next, b)),
                                   _mm_cmpeq_epi8(next, r));
    int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, bracket), initial));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; end - p >= 2; ++p)
    if (p[0] == '[' && is_tag_initial(p[1])) return p;
  return end;
}

unsigned tag_at(const char* at, const char* end) {
  if (end - at < 7 || at[0] != '[') return 0;
  switch (at[1]) {
    case 'W':
      if (begins_with(at, end, kTagTexts[TAG_WHITE].test)) return 1u << TAG_WHITE;
      return begins_with(at, end, kTagTexts[TAG_WHITE_ELO].test) ? 1u << TAG_WHITE_ELO : 0;
    case 'B':
      if (begins_with(at, end, kTagTexts[TAG_BLACK].test)) return 1u << TAG_BLACK;
      return begins_with(at, end, kTagTexts[TAG_BLACK_ELO].test) ? 1u << TAG_BLACK_ELO : 0;
    case 'R':
      return begins_with(at, end, kTagTexts[TAG_RESULT].test) ? 1u << TAG_RESULT : 0;
    default:
      return 0;
  }
}

unsigned tags_in_line(std::string_view line) {
  unsigned tags = 0;
  const char* end = line.data() + line.size();
  for (const char* p = next_tag_candidate(line.data(), end); p != end; p = next_tag_candidate(p + 1, end))
    tags |= tag_at(p, end);
  return tags;
}

void extract_value(std::string_view opening, std::string_view line, std::string& scratch, std::string& out) {
  remove_all(opening, line, scratch);
  remove_all(kTagClosing, scratch, out);
}

void ValueHead::feed(std::string_view piece) {
  if (!rating_) {
    std::size_t room = kNameWidth - head_.size();
    head_.append(piece.substr(0, room));
    return;
  }
  for (std::size_t i = 0; i < piece.size() && phase_ != DONE; ++i) {
    char c = piece[i];
    bool digit = c >= '0' && c <= '9';
    if (phase_ == SPACE) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      phase_ = NUMBER;
      if (c == '-' || c == '+') {
        head_ += c;
        continue;
      }
    }
    if (digit) {
      head_ += c;
    } else if (c == '.' && !point_) {
      point_ = true;
      head_ += c;
    } else {
      phase_ = DONE;
    }
  }
}

LongLine::LongLine()
    : openings_{PieceRemover(kTagTexts[0].opening), PieceRemover(kTagTexts[1].opening),
                PieceRemover(kTagTexts[2].opening), PieceRemover(kTagTexts[3].opening),
                PieceRemover(kTagTexts[4].opening)},
      closings_{PieceRemover(kTagClosing), PieceRemover(kTagClosing), PieceRemover(kTagClosing),
                PieceRemover(kTagClosing), PieceRemover(kTagClosing)},
      heads_{ValueHead(false), ValueHead(false), ValueHead(false), ValueHead(true), ValueHead(true)} {}

void LongLine::feed(std::string_view piece) {
  // A test text that straddles the joint lies within its last bytes before
  // and its first bytes after.
  std::string joint = edge_;
  joint.append(piece.substr(0, kLongestTest - 1));
  tags_ |= tags_in_line(joint) | tags_in_line(piece);
  if (piece.size() >= kLongestTest - 1)
    edge_.assign(piece.substr(piece.size() - (kLongestTest - 1)));
  else
    edge_.assign(std::string_view(joint).substr(joint.size() > kLongestTest - 1 ? joint.size() - (kLongestTest - 1) : 0));

  for (int t = 0; t < TAG_COUNT; ++t) {
    PieceRemover& closing = closings_[t];
    ValueHead& head = heads_[t];
    openings_[t].feed(piece, [&](std::string_view s) { closing.feed(s, [&](std::string_view v) { head.feed(v); }); });
  }
}

void LongLine::finish() {
  for (int t = 0; t < TAG_COUNT; ++t) {
    PieceRemover& closing = closings_[t];
    ValueHead& head = heads_[t];
    openings_[t].finish([&](std::string_view s) { closing.feed(s, [&](std::string_view v) { head.feed(v); }); });
    closing.finish([&](std::string_view v) { head.feed(v); });
  }
}
