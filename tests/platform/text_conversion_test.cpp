// The conversions between UTF-8 bytes and UTF-16 units for the window,
// any bytes accepted, and Qt's strings.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <string_view>
#include <vector>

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

// Converted a piece at a time, whatever the room, a text gives the units of
// the whole: no sequence is cut, and none open at a piece's end is taken
// for one open at the text's end.
TEST(TextConversion, PiecesGiveTheUnitsOfTheWhole) {
  std::vector<std::string> texts;
  for (const ToWide& c : kToWide) texts.push_back(c.bytes);
  // Runs of ASCII around the 16 bytes taken at a time, ended by each kind of
  // sequence.
  for (const char* sequence : {"\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82" "A", "\xFE"})
    for (std::size_t before : {0, 1, 15, 16, 17, 31, 32, 33})
      texts.push_back(std::string(before, 'a') + sequence + std::string(20, 'b') + sequence);
  for (const std::string& bytes : texts) {
    const std::string_view text = up_to_zero_byte(bytes);
    const std::u16string whole = utf8_to_utf16(bytes);
    for (std::size_t room = 2; room <= text.size() + 1; ++room) {
      std::u16string pieces;
      std::vector<char16_t> piece(room);
      for (std::string_view rest = text; !rest.empty();) {
        const Utf16Piece part = utf8_to_utf16_piece(rest, piece.data(), room);
        ASSERT_GT(part.bytes_read, 0u) << bytes << " room " << room;
        pieces.append(piece.data(), part.units_written);
        rest.remove_prefix(part.bytes_read);
      }
      EXPECT_EQ(pieces, whole) << bytes << " room " << room;
    }
  }
}

TEST(TextConversion, AsciiRunsWidenAsAnyOtherByte) {
  for (std::size_t at = 0; at < 40; ++at) {
    std::string bytes(48, 'x');
    bytes[at] = '\xE9';  // a broken sequence: its low bits, then the next byte afresh
    std::u16string units(48, u'x');
    units[at] = u'\x09';
    EXPECT_EQ(utf8_to_utf16(bytes), units) << at;
    EXPECT_EQ(from_qstring(to_qstring(bytes)), utf16_to_utf8(units)) << at;
  }
}

// Appended in pieces cut between any two units but those of a surrogate
// pair, the UTF-8 is that of the whole.
TEST(TextConversion, Utf8InPieces) {
  const std::u16string units = u"ab\u00E9\u20AC\xD83D\xDE00\xDE00z" + std::u16string(40, u'q') + u"\xD800";
  const std::string whole = utf16_to_utf8(units);
  for (std::size_t cut = 0; cut <= units.size(); ++cut) {
    if (cut == 5) continue;  // inside the pair
    std::string pieces = "before";
    append_utf8(std::u16string_view(units).substr(0, cut), pieces);
    append_utf8(std::u16string_view(units).substr(cut), pieces);
    EXPECT_EQ(pieces, "before" + whole) << cut;
  }
}

// A match is the UTF-8 that utf16_to_utf8 writes, found at the front of the
// bytes, and nothing else: not the bytes that the units would narrow to.
TEST(TextConversion, MatchesTheUtf8OfTheUnits) {
  constexpr auto npos = std::string_view::npos;
  for (const ToUtf8& c : kToUtf8) {
    const Utf8Match match = match_utf8(c.units, c.bytes + "tail", u'\u2028');
    EXPECT_EQ(match.units, c.units.size()) << c.what;
    EXPECT_EQ(match.bytes, c.bytes.size()) << c.what;
    if (c.bytes.empty()) continue;
    std::string last_differs = c.bytes;
    last_differs.back() ^= 1;
    EXPECT_EQ(match_utf8(c.units, last_differs, u'\u2028').bytes, npos) << c.what;
    EXPECT_EQ(match_utf8(c.units, c.bytes.substr(0, c.bytes.size() - 1), u'\u2028').bytes, npos) << c.what;
  }
  for (std::size_t at = 0; at < 40; ++at) {
    std::u16string units(48, u'x');
    std::string bytes(48, 'x');
    bytes[at] = 'y';
    EXPECT_EQ(match_utf8(units, bytes, u'\u2028').bytes, npos) << at;
    // Units that narrow to the bytes are not their UTF-8.
    units[at] = u'\u00E9';
    bytes[at] = '\xE9';
    EXPECT_EQ(match_utf8(units, bytes, u'\u2028').bytes, npos) << at;
    units[at] = u'\u8000';
    bytes[at] = '\0';
    EXPECT_EQ(match_utf8(units, bytes, u'\u2028').bytes, npos) << at;
  }
  // Up to the first stop unit, which is not matched.
  const Utf8Match to_stop = match_utf8(u"\u00E9a\u2028b", "\xC3\xA9" "a\r\nb", u'\u2028');
  EXPECT_EQ(to_stop.units, 2u);
  EXPECT_EQ(to_stop.bytes, 3u);
  // A high surrogate before the stop is a unit by itself.
  const Utf8Match lone = match_utf8(u"\xD83D\u2028", "\xED\xA0\xBD", u'\u2028');
  EXPECT_EQ(lone.units, 1u);
  EXPECT_EQ(lone.bytes, 3u);
}

