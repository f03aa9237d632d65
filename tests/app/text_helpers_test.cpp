#include <gtest/gtest.h>

#include <cmath>

#include "app/text_helpers.h"

using namespace std::string_literals;

TEST(Contains, FindsBytesExactlyAnywhere) {
  EXPECT_TRUE(contains("[White ", "[White \"Carlsen\"]"));
  EXPECT_TRUE(contains("\"]", "[White \"Carlsen\"]"));
  EXPECT_TRUE(contains("Carl", "[White \"Carlsen\"]"));
  EXPECT_FALSE(contains("[white ", "[White \"Carlsen\"]"));
  EXPECT_FALSE(contains("[White ", ""));
  EXPECT_FALSE(contains("", "text"));
  EXPECT_FALSE(contains("[White ", "[White"));
  EXPECT_TRUE(contains("b\0c"s, "ab\0cd"s));
}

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
  };
  for (const Case& c : cases) EXPECT_EQ(ATREPL(c.search, c.text), c.result) << c.text;
}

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
    Number n = VAL(c.text);
    EXPECT_EQ(n.is_float, c.is_float) << c.text;
    EXPECT_DOUBLE_EQ(n.value(), c.value) << c.text;
  }
}

TEST(Val, GathersSixtyFourBitsExactlyThenDoubles) {
  Number exact = VAL("9223372036854775807");
  EXPECT_FALSE(exact.is_float);
  EXPECT_EQ(exact.i, INT64_MAX);

  Number over = VAL("92233720368547758070");
  EXPECT_TRUE(over.is_float);
  EXPECT_DOUBLE_EQ(over.d, 92233720368547758070.0);

  EXPECT_TRUE(std::isinf(VAL(std::string(400, '9')).d));
  EXPECT_DOUBLE_EQ(VAL("1." + std::string(20, '0') + "1").d, 1.0);
  EXPECT_DOUBLE_EQ(VAL("0.0000000000000000005").d, 5e-19);
}

TEST(Alltrim, TrailingBlanksAndLeadingWhiteSpace) {
  EXPECT_EQ(ALLTRIM("1-0       "), "1-0");
  EXPECT_EQ(ALLTRIM("  \t1-0    "), "1-0");
  EXPECT_EQ(ALLTRIM("\r\n1-0"), "1-0");
  EXPECT_EQ(ALLTRIM("1-0\r      "), "1-0\r");
  EXPECT_EQ(ALLTRIM("1-0\t"), "1-0\t");
  EXPECT_EQ(ALLTRIM("          "), "");
  EXPECT_EQ(ALLTRIM(""), "");
}

TEST(Lower, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(LOWER("MAGNUS CARLSEN           "), "magnus carlsen           ");
  EXPECT_EQ(LOWER("Carlsen"), LOWER("CARLSEN"));
  EXPECT_EQ(LOWER("\xC3\x89tienne"), "\xC3\x89tienne");  // É stays
  EXPECT_NE(LOWER("\xC3\x89tienne"), LOWER("\xC3\xA9tienne"));
  EXPECT_EQ(LOWER("@[`{Z"), "@[`{z");
}
