// UTF-8 to UTF-16 and back, by the window's rules for any bytes.
#include "platform/text_conversion.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The number of continuation bytes that a lead byte announces, 0 for a byte
// that stands for itself.
int continuation_count(unsigned char b) {
  if (b >= 0xC0 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF7) return 3;
  if (b >= 0xF8 && b <= 0xFB) return 4;
  if (b >= 0xFC && b <= 0xFD) return 5;
  return 0;
}

bool is_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

bool is_high_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A report is mostly ASCII, where each byte is its own unit and its own
// byte back: these go 16 at a time where the processor has the vector
// instructions for it.
constexpr std::size_t kBlock = 16;

// The length of the ASCII run at the front of in[0, n), widened to out.
std::size_t widen_ascii(const unsigned char* in, std::size_t n, char16_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + kBlock <= n; i += kBlock) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    if (const unsigned beyond = static_cast<unsigned>(_mm_movemask_epi8(bytes)))
      return i + static_cast<std::size_t>(std::countr_zero(beyond));
  }
#endif
  for (; i < n && in[i] < 0x80; ++i) out[i] = in[i];
  return i;
}

// The length of the front of units[0, n) that is ASCII and equal to the
// bytes at the front of in[0, n).
std::size_t equal_ascii(const char16_t* units, const unsigned char* in, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i above_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + kBlock <= n; i += kBlock) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, above_ascii), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(high, above_ascii), zero));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i equal = _mm_cmpeq_epi8(_mm_packus_epi16(low, high), bytes);
    const auto matched = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ascii, equal)));
    if (matched != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(matched));
  }
#endif
  for (; i < n && units[i] < 0x80 && units[i] == in[i]; ++i) {
  }
  return i;
}

// The UTF-8 of the unit at units[i], or of the surrogate pair that starts
// there, into out; gives its length, and the units taken in `taken`.
int encode_unit(std::u16string_view units, std::size_t i, char* out, std::size_t& taken) {
  std::uint32_t cp = units[i];
  taken = 1;
  if (is_high_surrogate(cp) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
    cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
    taken = 2;
  }
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

bool all_ascii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string_view up_to_zero_byte(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

Utf16Piece utf8_to_utf16_piece(std::string_view bytes, char16_t* out, std::size_t room) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0, o = 0;
  while (i < n && o < room) {
    const std::size_t ascii = widen_ascii(in + i, std::min(n - i, room - o), out + o);
    i += ascii;
    o += ascii;
    if (i == n || o == room) break;
    const std::size_t start = i;
    const unsigned char lead = in[i++];
    const int want = continuation_count(lead);
    if (want == 0) {
      out[o++] = lead;
      continue;
    }
    // The full value is kept for the four-byte case; the others keep 16 bits.
    std::uint32_t value = lead & (0x3Fu >> want);
    int got = 0;
    while (got < want && i < n && is_continuation(in[i])) {
      value = (value << 6) | (in[i] & 0x3Fu);
      ++i;
      ++got;
    }
    if (got < want && i == n) break;  // still open at the end: nothing
    if (got == want && lead <= 0xF4 && want == 3 && value >= 0x10000 && value <= 0x10FFFF) {
      if (room - o < 2) {
        i = start;  // the pair goes into the next piece
        break;
      }
      value -= 0x10000;
      out[o++] = static_cast<char16_t>(0xD800 | (value >> 10));
      out[o++] = static_cast<char16_t>(0xDC00 | (value & 0x3FF));
      continue;
    }
    out[o++] = static_cast<char16_t>(value & 0xFFFF);
  }
  return {i, o};
}

std::u16string utf8_to_utf16(std::string_view bytes) {
  bytes = up_to_zero_byte(bytes);
  // No byte yields more than one unit.
  std::u16string out(bytes.size(), u'\0');
  out.resize(utf8_to_utf16_piece(bytes, out.data(), out.size()).units_written);
  return out;
}

void append_utf8(std::u16string_view units, std::string& out) {
  // Room for the most a unit can take, three bytes, then cut to what it took.
  std::size_t at = out.size();
  out.resize(at + 3 * units.size());
  char* to = out.data();
  for (std::size_t i = 0; i < units.size();) {
    std::size_t taken = 0;
    at += static_cast<std::size_t>(encode_unit(units, i, to + at, taken));
    i += taken;
  }
  out.resize(at);
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  append_utf8(units, out);
  return out;
}

Utf8Match match_utf8(std::u16string_view units, std::string_view bytes, char16_t stop) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, b = 0;
  while (i < units.size()) {
    const std::size_t ascii = equal_ascii(units.data() + i, in + b, std::min(units.size() - i, bytes.size() - b));
    i += ascii;
    b += ascii;
    if (i == units.size() || units[i] == stop) break;
    char sequence[4];
    std::size_t taken = 0;
    const auto length = static_cast<std::size_t>(encode_unit(units, i, sequence, taken));
    if (bytes.substr(b, length) != std::string_view(sequence, length)) return {i, std::string_view::npos};
    i += taken;
    b += length;
  }
  return {i, b};
}

// Qt widens an ASCII text far faster than the general loop.
QString to_qstring(std::string_view utf8) {
  utf8 = up_to_zero_byte(utf8);
  if (all_ascii(utf8)) return QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString out(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
  auto* units = reinterpret_cast<char16_t*>(out.data());
  out.resize(static_cast<qsizetype>(utf8_to_utf16_piece(utf8, units, utf8.size()).units_written));
  return out;
}

std::string from_qstring(const QString& text) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}
