// Conversions between the tool's UTF-8 text and the 16-bit units of the
// window system.  Text going to the window accepts any bytes, so that a name
// stored in another encoding still shows up, one unit per byte or sequence;
// text coming back writes each unit by itself.  A four-byte sequence and a
// surrogate pair map to each other, so valid UTF-8 survives the round trip.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QString;

// Ends at the first zero byte.  A lead byte opens a sequence of 1 to 5
// continuation bytes whose value keeps the low 16 bits; a sequence broken
// off yields what it gathered and the breaking byte is read afresh; one still
// open at the end yields nothing.  Stray continuation bytes, 0xFE and 0xFF
// become the unit of the same value.
std::u16string utf8_to_utf16(std::string_view bytes);

// One byte below 0x80, two below 0x800, three for the rest; a surrogate pair
// becomes its four-byte sequence.
std::string utf16_to_utf8(std::u16string_view units);

// The same, to and from Qt's strings.
QString to_qstring(std::string_view utf8);
std::string from_qstring(const QString& text);

// The part of `bytes` that the window takes: all before the first zero byte.
std::string_view up_to_zero_byte(std::string_view bytes);

// A text too large to convert whole, converted a piece at a time.  The units
// of the whole sequences at the front of `bytes`, as many as `room` holds
// (at least 2: a four-byte sequence yields two), are written to `out`.
// `bytes` is the rest of a text that holds no zero byte (up_to_zero_byte),
// so that a sequence still open at its end is known to yield nothing.
// Pieces converted one after the other give the units of the whole text.
struct Utf16Piece {
  std::size_t bytes_read = 0;
  std::size_t units_written = 0;
};
Utf16Piece utf8_to_utf16_piece(std::string_view bytes, char16_t* out, std::size_t room);

// utf16_to_utf8 appended to `out`.  A text may be converted in pieces cut
// anywhere but inside a surrogate pair.
void append_utf8(std::u16string_view units, std::string& out);

// Matches utf16_to_utf8(units) against the front of `bytes`, up to the end
// of the units or their first unit `stop`, whichever comes first: how many
// units and bytes matched, or std::string_view::npos bytes where they
// differ.  Nothing is converted into memory.
struct Utf8Match {
  std::size_t units = 0;
  std::size_t bytes = 0;
};
Utf8Match match_utf8(std::u16string_view units, std::string_view bytes, char16_t stop);
