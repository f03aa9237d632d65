// The fast form of the five tag tests: candidates found 16 or 32 bytes at
// a time, values taken in place, long lines handled piece by piece.
#include "app/tag_scan.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool is_tag_initial(char c) { return c == 'W' || c == 'B' || c == 'R'; }

// The candidate scan below looks for '[' and these initials alone.
static_assert([] {
  for (const TagText& tag : kTagTexts)
    if (tag.test.size() < 2 || tag.test[0] != '[' || !is_tag_initial(tag.test[1])) return false;
  return true;
}(), "every test text begins with '[' and W, B or R");

bool begins_with(const char* at, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
}

}  // namespace

// Move text holds an opening bracket every few dozen bytes ("[%clk"), so the
// bracket alone is no rare byte; the bracket with a tag's initial behind it
// is, and sixteen or thirty-two positions are tested at once.
namespace {

bool is_candidate(const char* p) { return p[0] == '[' && is_tag_initial(p[1]); }

#if defined(__x86_64__) && defined(__GNUC__)
// The SSE2 loop of next_tag_candidate, 32 bytes at a time: chosen at run
// time, since the build does not assume AVX2.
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

unsigned tag_at(const char* at, const char* end) {
  if (end - at < 2 || at[0] != '[') return 0;
  for (int t = 0; t < TAG_COUNT; ++t)
    if (at[1] == kTagTexts[t].test[1] && begins_with(at, end, kTagTexts[t].test)) return 1u << t;
  return 0;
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
  // The usual tag line, the opening, a value with neither text's first byte
  // in it, and the closing, gives that value: the removals find nothing else.
  if (line.size() >= opening.size() + kTagClosing.size() && line.starts_with(opening) &&
      line.ends_with(kTagClosing)) {
    std::string_view value = line.substr(opening.size(), line.size() - opening.size() - kTagClosing.size());
    if (value.find(opening[0]) == std::string_view::npos && value.find(kTagClosing[0]) == std::string_view::npos)
      return value;
  }
  remove_into(opening, line, scratch);
  remove_into(kTagClosing, scratch, out);
  return out;
}

LongLine::LongLine()
    : openings_{PieceRemover(kTagTexts[0].opening), PieceRemover(kTagTexts[1].opening),
                PieceRemover(kTagTexts[2].opening), PieceRemover(kTagTexts[3].opening),
                PieceRemover(kTagTexts[4].opening)},
      closings_{PieceRemover(kTagClosing), PieceRemover(kTagClosing), PieceRemover(kTagClosing),
                PieceRemover(kTagClosing), PieceRemover(kTagClosing)},
      heads_{ValueHead(kTagTexts[0].rating), ValueHead(kTagTexts[1].rating), ValueHead(kTagTexts[2].rating),
             ValueHead(kTagTexts[3].rating), ValueHead(kTagTexts[4].rating)} {}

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

  // A value whose head is complete needs no more of the line.
  for (int t = 0; t < TAG_COUNT; ++t) {
    ValueHead& head = heads_[t];
    if (head.full()) continue;
    PieceRemover& closing = closings_[t];
    openings_[t].feed(piece, [&](std::string_view s) { closing.feed(s, [&](std::string_view v) { head.feed(v); }); });
  }
}

void LongLine::finish() {
  for (int t = 0; t < TAG_COUNT; ++t) {
    ValueHead& head = heads_[t];
    if (head.full()) continue;
    PieceRemover& closing = closings_[t];
    openings_[t].finish([&](std::string_view s) { closing.feed(s, [&](std::string_view v) { head.feed(v); }); });
    closing.finish([&](std::string_view v) { head.feed(v); });
  }
}
