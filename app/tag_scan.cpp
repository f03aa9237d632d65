#include "app/tag_scan.h"

#include <algorithm>
#include <cstring>

#include "app/tournament_rating.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

template <std::size_t N>
bool begins_with(const char* at, const char* end, const char (&text)[N]) {
  return static_cast<std::size_t>(end - at) >= N - 1 && std::memcmp(at, text, N - 1) == 0;
}

// ATREPL's removal into `out`: occurrences found from left to right, the
// search resuming behind each one removed.
void remove_all(std::string_view search, std::string_view text, std::string& out) {
  out.clear();
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::size_t m = search.size();
  const char* from = p;
  while (static_cast<std::size_t>(end - p) >= m) {
    p = static_cast<const char*>(std::memchr(p, search[0], static_cast<std::size_t>(end - p) - m + 1));
    if (!p) break;
    if (std::memcmp(p, search.data(), m) == 0) {
      out.append(from, p);
      p += m;
      from = p;
    } else {
      ++p;
    }
  }
  out.append(from, end);
}

}  // namespace

// Move text holds an opening bracket every few dozen bytes ("[%clk"), so the
// bracket alone is no rare byte; the bracket with a tag's initial behind it
// is, and sixteen or thirty-two positions are tested at once.
namespace {

bool is_candidate(const char* p) { return p[0] == '[' && is_tag_initial(p[1]); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) const char* next_candidate_avx2(const char* p, const char* end) {
  const __m256i bracket = _mm256_set1_epi8('['), w = _mm256_set1_epi8('W'), b = _mm256_set1_epi8('B'),
                r = _mm256_set1_epi8('R');
  while (end - p >= 33) {
    __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    __m256i initial = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(next, w), _mm256_cmpeq_epi8(next, b)),
                                      _mm256_cmpeq_epi8(next, r));
    unsigned mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, bracket), initial)));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
  return p;
}

bool has_avx2() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return yes;
}
#endif

}  // namespace

const char* next_tag_candidate(const char* p, const char* end) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (has_avx2()) {
    p = next_candidate_avx2(p, end);
    if (end - p >= 33) return p;
  }
#endif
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
    if (is_candidate(p)) return p;
  return end;
}

const char* next_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

unsigned tag_at(const char* at, const char* end) {
  if (end - at < 7 || at[0] != '[') return 0;
  switch (at[1]) {
    case 'W':
      if (begins_with(at, end, "[White ")) return 1u << TAG_WHITE;
      return begins_with(at, end, "[WhiteElo ") ? 1u << TAG_WHITE_ELO : 0;
    case 'B':
      if (begins_with(at, end, "[Black ")) return 1u << TAG_BLACK;
      return begins_with(at, end, "[BlackElo ") ? 1u << TAG_BLACK_ELO : 0;
    case 'R':
      return begins_with(at, end, "[Result ") ? 1u << TAG_RESULT : 0;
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

std::string_view extract_value(std::string_view opening, std::string_view line, std::string& scratch,
                               std::string& out) {
  // The usual tag line, the opening, a value with no '[' and no '"', and the
  // closing, gives that value: the removals find nothing else to remove.
  if (line.size() >= opening.size() + kTagClosing.size() && line.substr(0, opening.size()) == opening &&
      line.substr(line.size() - kTagClosing.size()) == kTagClosing) {
    std::string_view value = line.substr(opening.size(), line.size() - opening.size() - kTagClosing.size());
    if (std::none_of(value.begin(), value.end(), [](char c) { return c == '[' || c == '"'; })) return value;
  }
  remove_all(opening, line, scratch);
  remove_all(kTagClosing, scratch, out);
  return out;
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
