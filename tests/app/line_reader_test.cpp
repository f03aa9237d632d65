// The line reader: CR LF, LF and lone CR as line ends, wherever they fall
// across its reads, long lines, and no handle.
#include <gtest/gtest.h>

#include <vector>

#include "app/line_reader.h"
#include "platform/file_access.h"
#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

Lines lines_of(const std::string& content, std::size_t block = 1 << 20) {
  ScratchDir dir;
  write_file("in.pgn", content);
  int h = FOPEN("in.pgn");
  Lines lines;
  LineReader reader(h, block);
  for (std::string_view line; reader.next(line);) lines.emplace_back(line);
  FCLOSE(h);
  return lines;
}

}  // namespace

TEST(LineReader, LineEnds) {
  struct Case {
    std::string content;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\r\nB\r\n", {"A", "", "B"}},
      {"A\n\r\n", {"A", ""}},
      {"\r\n\r\n", {"", ""}},
      {"A\n\rB", {"A", "", "B"}},
      {"A", {"A"}},
      {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
      {"\xEF\xBB\xBF[White \"x\"]\r\n", {"\xEF\xBB\xBF[White \"x\"]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(c.content), c.lines) << testing::PrintToString(c.content);
    // The same lines whatever the buffer size: line ends fall across reads.
    for (std::size_t block : {1, 2, 3, 5})
      EXPECT_EQ(lines_of(c.content, block), c.lines) << testing::PrintToString(c.content) << " block " << block;
  }
}

TEST(LineReader, LongLinesAndEndsAcrossBlocks) {
  std::string long_line(10000, 'x');
  EXPECT_EQ(lines_of(long_line + "\r\nB\r\n", 4096), (Lines{long_line, "B"}));
  // The CR is the last byte of one read and the LF the first of the next.
  std::string edge(4095, 'y');
  EXPECT_EQ(lines_of(edge + "\r\nB", 4096), (Lines{edge, "B"}));
  std::string cr_only;
  Lines expected;
  for (int i = 0; i < 2000; ++i) {
    cr_only += "line" + std::to_string(i) + "\r";
    expected.push_back("line" + std::to_string(i));
  }
  EXPECT_EQ(lines_of(cr_only, 4096), expected);
}

TEST(LineReader, Utf16FileGivesNoTagLine) {
  std::string utf16;
  for (char c : std::string("[White \"A\"]\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  for (const std::string& l : lines_of(utf16)) EXPECT_EQ(l.find("[White "), std::string::npos);
}

TEST(LineReader, NoHandleGivesNothing) {
  LineReader reader(-1);
  std::string line = "old";
  EXPECT_EQ(FGETLINE(reader, line), -1);
  EXPECT_EQ(line, "");
}
