// Conversions between the tool's UTF-8 text and the 16-bit units of the
// window system.  Text going to the window accepts any bytes, so that a name
// stored in another encoding still shows up, one unit per byte or sequence;
// text coming back writes each unit by itself.  A four-byte sequence and a
// surrogate pair map to each other, so valid UTF-8 survives the round trip.
#pragma once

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
