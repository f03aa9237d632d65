// The conversions between UTF-8 bytes and UTF-16 units for the window,
// any bytes accepted, and Qt's strings.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "platform/text_conversion.h"

namespace {

struct ToWide {
  const char* what;
  std::string bytes;
  std::u16string units;
};

// Built with explicit lengths: several cases hold zero bytes or units.
const ToWide kToWide[] = {
    {"empty", "", u""},
    {"ascii", "Rossi, M.", u"Rossi, M."},
    {"zero byte ends the text", std::string("ab\0cd", 5), u"ab"},
    {"two-byte sequence", "\xC3\xA9", u"\u00E9"},
    {"three-byte sequence", "\xE2\x82\xAC", u"\u20AC"},
    {"four-byte sequence: surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"overlong four bytes keep 16 bits", "\xF0\x80\x81\x81", u"A"},
    {"beyond U+10FFFF keeps 16 bits", "\xF4\x90\x80\x81", u"\u0001"},
    {"lead F7 keeps 16 bits", "\xF7\xBF\xBF\xBF", u"\xFFFF"},
    {"five-byte sequence", "\xF8\x80\x80\x81\x81", u"A"},
    {"six-byte sequence", "\xFC\x80\x80\x80\x81\x81", u"A"},
    {"Latin-1 e acute before a letter is a tab", "Pe\xE9rez", u"Pe\trez"},
    {"stray continuation byte", "a\x80\xBF", u"a\u0080\u00BF"},
    {"FE and FF stand for themselves", "\xFE\xFF", u"\u00FE\u00FF"},
    {"broken sequence yields what it gathered", "\xC3" "A", u"\u0003A"},
    {"broken three-byte sequence", "\xE2\x82" "A", u"\u0082A"},
    {"broken four-byte sequence", "\xF0\x9F\x98" "A", u"\u07D8A"},
    {"broken by another lead byte", "\xC3\xC3\xA9", u"\u0003\u00E9"},
    {"open at the end yields nothing", "a\xE2\x82", u"a"},
    {"open before a zero byte yields nothing", std::string("a\xC3\0b", 4), u"a"},
    {"overlong zero", "\xC0\x80", std::u16string(1, u'\0')},
    {"CR LF kept", "a\r\nb", u"a\r\nb"},
};

struct ToUtf8 {
  const char* what;
  std::u16string units;
  std::string bytes;
};

const ToUtf8 kToUtf8[] = {
    {"empty", u"", ""},
    {"ascii", u"Elo\r\n", "Elo\r\n"},
    {"zero unit", std::u16string(1, u'\0'), std::string(1, '\0')},
    {"two bytes below 0x800", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
    {"three bytes from 0x800", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
    {"surrogate pair: four bytes", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"lone high surrogate", u"\xD83D" "a", "\xED\xA0\xBD" "a"},
    {"lone low surrogate", u"\xDE00", "\xED\xB8\x80"},
    {"pair in the wrong order", u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},
};

}  // namespace

TEST(TextConversion, ToWideUnits) {
  for (const ToWide& c : kToWide) EXPECT_EQ(utf8_to_utf16(c.bytes), c.units) << c.what;
}

TEST(TextConversion, ToUtf8Bytes) {
  for (const ToUtf8& c : kToUtf8) EXPECT_EQ(utf16_to_utf8(c.units), c.bytes) << c.what;
}

TEST(TextConversion, ValidUtf8SurvivesTheRoundTrip) {
  const std::string texts[] = {
      "", "Carlsen, Magnus\r\n", "M\xC3\xBCller \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF",
  };
  for (const std::string& t : texts) EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(t)), t);
}

TEST(TextConversion, QtStrings) {
  const QString q = to_qstring("\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(q.size(), 3);
  EXPECT_EQ(q[0].unicode(), 0xE9);
  EXPECT_EQ(from_qstring(q), "\xC3\xA9\xF0\x9F\x98\x80");
}
