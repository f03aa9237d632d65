// The text operations on bytes: the substring test, the removal of every
// occurrence (whole and in pieces), VAL and its piecewise reader, ALLTRIM
// and LOWER.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/text_helpers.h"

using namespace std::string_literals;

// The first argument is looked for in the second, byte for byte and case-sensitive; an empty
// needle or an empty text is never a match.
TEST(Contains, FindsBytesExactlyAnywhere) {
  EXPECT_TRUE(contains("[White ", "[White \"Carlsen\"]"));
  EXPECT_TRUE(contains("\"]", "[White \"Carlsen\"]"));
  EXPECT_TRUE(contains("Carl", "[White \"Carlsen\"]"));
  EXPECT_FALSE(contains("[white ", "[White \"Carlsen\"]"));
  EXPECT_FALSE(contains("[White ", ""));
  EXPECT_FALSE(contains("", "text"));
  EXPECT_FALSE(contains("[White ", "[White"));
  // The s suffix keeps the zero byte inside both strings, which a plain literal would end at.
  EXPECT_TRUE(contains("b\0c"s, "ab\0cd"s));
}

// Hands each piece to one PieceRemover in order and appends whatever it passes on as kept; finish
// then passes on whatever it still holds once the input is over.
std::string removed_in_pieces(std::string_view search, const std::vector<std::string>& pieces) {
  PieceRemover remover(search);
  std::string out;
  auto keep = [&](std::string_view kept) { out.append(kept); };
  for (const std::string& piece : pieces) remover.feed(piece, keep);
  remover.finish(keep);
  return out;
}

// One pass: a removal's output is not scanned again, so in "x\"\"]]" the middle "\"]" goes and the
// "\"]" it leaves behind stays.
TEST(Atrepl, RemovesEveryOccurrenceInOnePass) {
  struct Case {
    std::string search, text, result;
  } cases[] = {
      {"[White \"", "[White \"Carlsen\"]", "Carlsen\"]"},
      {"\"]", "Carlsen\"]", "Carlsen"},
      {"[White \"", "no tag here", "no tag here"},
      {"[White \"", "[Wh", "[Wh"},
      {"[White \"", "", ""},
      {"[White \"", "[White \"[White \"Name", "Name"},
      {"\"]", "a\"]b\"]c", "abc"},
      // The pair that a removal forms stays.
      {"\"]", "x\"\"]]", "x\"]"},
      {"ab", "aabb", "ab"},
      {"\"]", "\"\"]\"]]\"", "\"]\""},
      {"[White \"", "[White [White \"[White \"A[White \"", "[White A"},
      {"", "abc", "abc"},
  };
  // Each case is checked three ways: ATREPL's result, remove_into's output, and the piecewise
  // remover.
  for (const Case& c : cases) {
    EXPECT_EQ(ATREPL(c.search, c.text), c.result) << c.text;
    // The output starts non-empty, so a remove_into that appended instead of replacing would fail.
    std::string into = "left over";
    remove_into(c.search, c.text, into);
    EXPECT_EQ(into, c.result) << c.text;
    // Fed in pieces, cut at any two places (an empty piece among them) or a
    // byte at a time, the removal gives the same.
    for (std::size_t i = 0; i <= c.text.size(); ++i)
      for (std::size_t j = i; j <= c.text.size(); ++j) {
        // Names the two cut points in any failure, since one case yields many piece splits.
        SCOPED_TRACE(c.text + " cut at " + std::to_string(i) + " and " + std::to_string(j));
        // When i equals j the middle piece is empty, and i of 0 or j at the end empties an outer
        // piece; "ab" cut at 1 and 1 gives "a", "", "b".
        EXPECT_EQ(removed_in_pieces(c.search, {c.text.substr(0, i), c.text.substr(i, j - i), c.text.substr(j)}),
                  c.result);
      }
    // One-byte pieces make every occurrence straddle piece ends, so a partial match must be
    // carried across feeds.
    std::vector<std::string> bytes;
    for (char b : c.text) bytes.emplace_back(1, b);
    EXPECT_EQ(removed_in_pieces(c.search, bytes), c.result) << c.text;
  }
}

// White space, CR and LF before the number are skipped, but a sign must touch the digits; reading
// stops at the first byte that cannot continue, and is_float is set only once a point is read, so
// "17." is float and "1e3" reads 1.
TEST(Val, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    bool is_float;
    double value;
  } cases[] = {
      {"17", false, 17},      {" \t17", false, 17},   {"\r\n17", false, 17},  {"+17", false, 17},
      {"-17", false, -17},    {"- 17", false, 0},     {"017", false, 17},     {"17.5", true, 17.5},
      {".5", true, 0.5},      {"17.", true, 17},      {"2,500", false, 2},    {"1.2.3", true, 1.2},
      {"17\"]", false, 17},   {"1e3", false, 1},      {"0x1F", false, 0},     {"", false, 0},
      {"?", false, 0},        {"abc", false, 0},      {"-", false, 0},        {"--5", false, 0},
      {"2400.5", true, 2400.5}, {"\xEF\xBB\xBF" "2400", false, 0},
  };
  for (const Case& c : cases) {
    // value() is compared, so integer and float results are checked alike.
    Number n = VAL(c.text);
    EXPECT_EQ(n.is_float, c.is_float) << c.text;
    EXPECT_DOUBLE_EQ(n.value(), c.value) << c.text;
  }
}

// 19 digits up to INT64_MAX stay an exact integer; one more digit switches to a double, 400 nines
// reach infinity, and digits beyond a double's precision are lost.
TEST(Val, GathersSixtyFourBitsExactlyThenDoubles) {
  Number exact = VAL("9223372036854775807");
  EXPECT_FALSE(exact.is_float);
  EXPECT_EQ(exact.whole, INT64_MAX);

  Number over = VAL("92233720368547758070");
  EXPECT_TRUE(over.is_float);
  EXPECT_DOUBLE_EQ(over.floating, 92233720368547758070.0);

  EXPECT_TRUE(std::isinf(VAL(std::string(400, '9')).floating));
  EXPECT_DOUBLE_EQ(VAL("1." + std::string(20, '0') + "1").floating, 1.0);
  EXPECT_DOUBLE_EQ(VAL("0.0000000000000000005").floating, 5e-19);
}

// Fed in pieces, VAL's grammar gives what VAL gives the whole text, wherever
// the cuts fall: in the white space, behind the sign, beside the point, or
// inside a run of digits that outgrows 64 bits.
TEST(NumberReader, PiecesGiveWhatTheWholeTextGives) {
  const std::string texts[] = {
      "17", " \t17", "\r\n 17", "+17", "-17", "- 17", "+ 17", "017", "17.5", ".5", "-.5", "17.", "2,500", "1.2.3",
      "17\"]", "1e3", "0x1F", "", "?", "-", "--5", "+-5", " \t\r\n", "2400.5", "\xEF\xBB\xBF" "2400",
      "9223372036854775807", "9223372036854775808", "-92233720368547758079.5", "123456789012345678901234.5678",
      "1." + std::string(20, '0') + "1", "0.0000000000000000005", std::string(40, '0') + "2345\"]",
      std::string(400, '9'), "-" + std::string(30, '1') + "." + std::string(30, '2') + " 7",
  };
  // Compares all three fields exactly, not with a tolerance, so a reader that lands on the same
  // value by another path still fails.
  auto same = [](const Number& a, const Number& b) {
    return a.is_float == b.is_float && a.whole == b.whole && a.floating == b.floating;
  };
  for (const std::string& text : texts) {
    const Number whole = VAL(text);
    // i runs to the size inclusive, so either piece may be empty.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      NumberReader reader;
      reader.feed(std::string_view(text).substr(0, i));
      reader.feed(std::string_view(text).substr(i));
      EXPECT_TRUE(same(reader.number(), whole)) << testing::PrintToString(text) << " cut at " << i;
    }
    NumberReader by_byte;
    for (char b : text) by_byte.feed(std::string_view(&b, 1));
    EXPECT_TRUE(same(by_byte.number(), whole)) << testing::PrintToString(text) << " a byte at a time";
  }
}

// "  24" has not ended since more digits may follow; the quote ends it at 2400, and the later
// "99.5" is ignored, leaving it an integer.
TEST(NumberReader, TakesNoByteOnceTheNumberHasEnded) {
  NumberReader reader;
  reader.feed("  24");
  EXPECT_FALSE(reader.ended());
  reader.feed("00\"]");
  EXPECT_TRUE(reader.ended());
  reader.feed("99.5");
  EXPECT_FALSE(reader.number().is_float);
  EXPECT_EQ(reader.number().whole, 2400);
}

// Leading space, tab, CR and LF are all removed, but only blanks at the end: a trailing CR or tab
// stays.
TEST(Alltrim, TrailingBlanksAndLeadingWhiteSpace) {
  EXPECT_EQ(ALLTRIM("1-0       "), "1-0");
  EXPECT_EQ(ALLTRIM("  \t1-0    "), "1-0");
  EXPECT_EQ(ALLTRIM("\r\n1-0"), "1-0");
  EXPECT_EQ(ALLTRIM("1-0\r      "), "1-0\r");
  EXPECT_EQ(ALLTRIM("1-0\t"), "1-0\t");
  EXPECT_EQ(ALLTRIM("          "), "");
  EXPECT_EQ(ALLTRIM(""), "");
}

// Only A to Z change; "@[`{" are the bytes just outside both letter ranges, and bytes from 0x80 up
// are left alone.
TEST(Lower, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(LOWER("MAGNUS CARLSEN           "), "magnus carlsen           ");
  EXPECT_EQ(LOWER("Carlsen"), LOWER("CARLSEN"));
  EXPECT_EQ(LOWER("\xC3\x89tienne"), "\xC3\x89tienne");  // É stays
  EXPECT_NE(LOWER("\xC3\x89tienne"), LOWER("\xC3\xA9tienne"));
  EXPECT_EQ(LOWER("@[`{Z"), "@[`{z");
}
