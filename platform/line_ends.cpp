// The line ends of the edit box's text: their kinds by runs, and the text's
// lines grouped into the document's blocks.
#include "platform/line_ends.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Also the mask of the five low bits; when all five are set, the run is long and its length less
// 32 follows in the next bytes.
constexpr unsigned kShortRuns = 31;  // lengths 1 to 31 fit in the first byte

// Masking the low bit folds each pair into one test: U+2028 with U+2029, and U+FDD0 with U+FDD1.
bool may_end_a_line(char16_t u) {
  return u == u'\r' || u == u'\n' || (u & 0xFFFE) == 0x2028 || (u & 0xFFFE) == 0xFDD0;
}

// Copies the front of units[0, n) in which no line ends to out; gives its
// length.  Where the processor has the vector instructions, 8 units at a
// time are looked at and copied whole, the copy running up to 7 units past
// the length: `out` is another array, with room for n units.
std::size_t copy_to_line_end(const char16_t* units, std::size_t n, char16_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
  const __m128i pair_of = _mm_set1_epi16(static_cast<short>(0xFFFE));
  const __m128i separators = _mm_set1_epi16(0x2028), frame_marks = _mm_set1_epi16(static_cast<short>(0xFDD0));
  for (; i + 8 <= n; i += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), u);
    // The same masked compare as in may_end_a_line, eight lanes at once.
    const __m128i paired = _mm_and_si128(u, pair_of);
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(u, cr), _mm_cmpeq_epi16(u, lf)),
                                      _mm_or_si128(_mm_cmpeq_epi16(paired, separators),
                                                   _mm_cmpeq_epi16(paired, frame_marks)));
    // Each matching 16-bit lane sets two mask bits, so the lowest set bit halved is its lane; e.g.
    // at i = 8 a line end in lane 2 sets bits 4 and 5, giving 8 + 4 / 2 = 10.
    if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends)))
      return i + static_cast<std::size_t>(std::countr_zero(found)) / 2;
  }
#endif
  // Finishes the last fewer-than-8 units, or every unit without SSE2, one at a time.
  for (; i < n && !may_end_a_line(units[i]); ++i) out[i] = units[i];
  return i;
}

}  // namespace

std::string_view utf8_of(LineEnd end) {
  switch (end) {
    case LineEnd::cr_lf: return "\r\n";
    case LineEnd::cr: return "\r";
    case LineEnd::lf: return "\n";
    case LineEnd::line_separator: return "\xE2\x80\xA8";
    case LineEnd::paragraph_separator: return "\xE2\x80\xA9";
    case LineEnd::frame_start: return "\xEF\xB7\x90";
    case LineEnd::frame_end: return "\xEF\xB7\x91";
  }
  // A value outside the seven kinds reads as CR LF, as an exhausted reader does.
  return "\r\n";
}

void LineEndRecord::add(LineEnd end) {
  // Only a change of kind codes the run before it, so the last run stays open in kind_ and run_
  // until something else codes it.
  if (run_ > 0 && end != kind_) code_run();
  kind_ = end;
  ++run_;
  ++count_;
}

void LineEndRecord::clear() {
  runs_.clear();
  // Gives back the memory of a long record as well as emptying it.
  runs_.shrink_to_fit();
  run_ = 0;
  count_ = 0;
}

void LineEndRecord::code_run() {
  // Seven kinds fit in the three bits above the five length bits.
  const auto kind = static_cast<std::uint8_t>(static_cast<unsigned>(kind_) << 5);
  if (run_ <= kShortRuns) {
    runs_.push_back(static_cast<std::uint8_t>(kind | (run_ - 1)));
  } else {
    runs_.push_back(static_cast<std::uint8_t>(kind | kShortRuns));
    // E.g. a run of 200: kind | 31, then rest 168 codes as 0xA8 (40 with the continuation bit) and
    // 0x01.
    for (std::size_t rest = run_ - (kShortRuns + 1);; rest >>= 7) {
      runs_.push_back(static_cast<std::uint8_t>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0)));
      if (rest <= 0x7F) break;
    }
  }
  run_ = 0;
}

LineEnd LineEndRecord::Reader::next() {
  if (left_ == 0) {
    const std::vector<std::uint8_t>& runs = record_.runs_;
    if (at_ < runs.size()) {
      const std::uint8_t first = runs[at_++];
      kind_ = static_cast<LineEnd>(first >> 5);
      left_ = (first & kShortRuns) + 1;
      if (left_ > kShortRuns) {
        std::size_t rest = 0;
        for (int shift = 0; at_ < runs.size(); shift += 7) {
          const std::uint8_t b = runs[at_++];
          rest |= static_cast<std::size_t>(b & 0x7F) << shift;
          if (!(b & 0x80)) break;
        }
        // Undoes code_run: 40 | 1 << 7 is 168, plus 32 is 200.
        left_ = kShortRuns + 1 + rest;
      }
    } else if (!open_run_read_ && record_.run_ > 0) {
      open_run_read_ = true;
      kind_ = record_.kind_;
      left_ = record_.run_;
    } else {
      // left_ stays 0, so each later call lands here again.
      return LineEnd::cr_lf;
    }
  }
  --left_;
  return kind_;
}

std::size_t group_lines(const char16_t* units, std::size_t n, char16_t* out, LineEndRecord& ends) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < n;) {
    const std::size_t plain = copy_to_line_end(units + i, n - i, out + o);
    i += plain;
    o += plain;
    if (i == n) break;
    LineEnd end;
    switch (units[i]) {
      case u'\r':
        end = i + 1 < n && units[i + 1] == u'\n' ? LineEnd::cr_lf : LineEnd::cr;
        // Steps past the CR; the shared step below passes the LF.
        if (end == LineEnd::cr_lf) ++i;
        break;
      case u'\n': end = LineEnd::lf; break;
      case u'\u2028': end = LineEnd::line_separator; break;
      case u'\u2029': end = LineEnd::paragraph_separator; break;
      case u'\uFDD0': end = LineEnd::frame_start; break;
      default: end = LineEnd::frame_end; break;
    }
    ++i;
    ends.add(end);
    // count() already holds this end, so the 32nd, 64th and so on of the whole text become block
    // breaks however the text was cut into pieces.
    out[o++] = ends.count() % kLinesPerBlock == 0 ? u'\n' : u'\u2028';
  }
  return o;
}
