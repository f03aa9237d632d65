// UTF-8 to UTF-16 and back, by the window's rules for any bytes.
#include "platform/text_conversion.h"

#include <QString>
#include <cstdint>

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

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Writes the units of `bytes` to `out`, which has room for one unit a byte
// (no byte yields more); gives the count written.
std::size_t convert_to_units(std::string_view bytes, char16_t* out) {
  char16_t* const start = out;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    ++i;
    const int want = continuation_count(lead);
    if (want == 0) {
      *out++ = static_cast<char16_t>(lead);
      continue;
    }
    // The full value is kept for the four-byte case; the others keep 16 bits.
    std::uint32_t value = lead & (0x3Fu >> want);
    int got = 0;
    while (got < want && i < n && is_continuation(static_cast<unsigned char>(bytes[i]))) {
      value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
      ++i;
      ++got;
    }
    if (got < want && i >= n) break;  // still open at the end: nothing
    if (got == want && lead <= 0xF4 && want == 3 && value >= 0x10000 && value <= 0x10FFFF) {
      value -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 | (value >> 10));
      *out++ = static_cast<char16_t>(0xDC00 | (value & 0x3FF));
      continue;
    }
    *out++ = static_cast<char16_t>(value & 0xFFFF);
  }
  return static_cast<std::size_t>(out - start);
}

std::string_view before_zero_byte(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool all_ascii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view bytes) {
  bytes = before_zero_byte(bytes);
  std::u16string out(bytes.size(), u'\0');
  out.resize(convert_to_units(bytes, out.data()));
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, u);
  }
  return out;
}

// A report is mostly ASCII, where each byte is its own unit: Qt widens that
// far faster than the general loop.
QString to_qstring(std::string_view utf8) {
  utf8 = before_zero_byte(utf8);
  if (all_ascii(utf8)) return QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString out(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
  out.resize(static_cast<qsizetype>(convert_to_units(utf8, reinterpret_cast<char16_t*>(out.data()))));
  return out;
}

std::string from_qstring(const QString& text) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}
