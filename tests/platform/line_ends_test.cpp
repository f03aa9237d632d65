// The edit box's record of line ends and its grouping of lines into the
// document's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/line_ends.h"

namespace {

std::vector<LineEnd> read_back(const LineEndRecord& record, std::size_t n) {
  std::vector<LineEnd> ends;
  LineEndRecord::Reader reader = record.reader();
  for (std::size_t i = 0; i < n; ++i) ends.push_back(reader.next());
  return ends;
}

}  // namespace

// Runs of every length the coding distinguishes: one byte up to 31, then a
// length of one, two and three more bytes.
TEST(LineEndRecord, GivesBackTheKindsInOrder) {
  std::vector<LineEnd> added;
  const LineEnd kinds[] = {LineEnd::cr_lf, LineEnd::lf, LineEnd::cr, LineEnd::line_separator,
                           LineEnd::paragraph_separator, LineEnd::frame_start, LineEnd::frame_end};
  std::size_t r = 0;
  for (std::size_t run : {1, 2, 31, 32, 33, 159, 160, 161, 16415, 16416, 1, 1, 70000, 3}) {
    added.insert(added.end(), run, kinds[r % 7]);
    ++r;
  }
  LineEndRecord record;
  for (LineEnd e : added) record.add(e);
  ASSERT_EQ(record.count(), added.size());
  EXPECT_EQ(read_back(record, added.size()), added);
  // Past the last, CR LF.
  LineEndRecord::Reader reader = record.reader();
  for (std::size_t i = 0; i < added.size(); ++i) reader.next();
  EXPECT_EQ(reader.next(), LineEnd::cr_lf);

  record.clear();
  EXPECT_EQ(record.count(), 0u);
  record.add(LineEnd::cr);
  EXPECT_EQ(read_back(record, 2), (std::vector<LineEnd>{LineEnd::cr, LineEnd::cr_lf}));
}

TEST(LineEndRecord, EachKindStandsForItsBytes) {
  EXPECT_EQ(utf8_of(LineEnd::cr_lf), "\r\n");
  EXPECT_EQ(utf8_of(LineEnd::cr), "\r");
  EXPECT_EQ(utf8_of(LineEnd::lf), "\n");
  EXPECT_EQ(utf8_of(LineEnd::line_separator), "\xE2\x80\xA8");
  EXPECT_EQ(utf8_of(LineEnd::paragraph_separator), "\xE2\x80\xA9");
  EXPECT_EQ(utf8_of(LineEnd::frame_start), "\xEF\xB7\x90");
  EXPECT_EQ(utf8_of(LineEnd::frame_end), "\xEF\xB7\x91");
}

TEST(GroupLines, EveryLineEndBecomesASeparatorAndItsKindIsKept) {
  std::u16string text = u"a\r\nb\rc\nd\u2028e\u2029f\uFDD0g\uFDD1h\r";
  LineEndRecord ends;
  std::u16string out(text.size(), u'?');
  out.resize(group_lines(text.data(), text.size(), out.data(), ends));
  EXPECT_EQ(out, u"a\u2028b\u2028c\u2028d\u2028e\u2028f\u2028g\u2028h\u2028");
  EXPECT_EQ(read_back(ends, 8),
            (std::vector<LineEnd>{LineEnd::cr_lf, LineEnd::cr, LineEnd::lf, LineEnd::line_separator,
                                  LineEnd::paragraph_separator, LineEnd::frame_start, LineEnd::frame_end,
                                  LineEnd::cr}));
}

// Over pieces, every kLinesPerBlock-th line end counted over the whole text
// is a block break; other units, the ones near the line-end characters
// among them, pass as they are.
TEST(GroupLines, BlocksOfLinesOverPieces) {
  std::u16string text;
  for (int line = 0; line < 100; ++line) text += u"row \u2027\u202A\uFDCF\uFDD2\u000B\u000C\u000E " + std::u16string(line % 20, u'x') + u"\r\n";
  std::u16string expected;
  LineEndRecord ends, expected_ends;
  for (std::size_t i = 0, lines = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      expected += ++lines % kLinesPerBlock == 0 ? u'\n' : u'\u2028';
      expected_ends.add(LineEnd::cr_lf);
      ++i;
    } else {
      expected += text[i];
    }
  }
  // Cut after each LF, as the edit box holds back a CR that ends a piece.
  std::u16string grouped;
  for (std::size_t from = 0, piece = 7; from < text.size(); piece += 13) {
    std::size_t to = std::min(text.size(), from + piece);
    if (text[to - 1] == u'\r') ++to;
    const std::u16string part = text.substr(from, to - from);
    std::u16string out(part.size(), u'?');
    out.resize(group_lines(part.data(), part.size(), out.data(), ends));
    grouped += out;
    from = to;
  }
  EXPECT_EQ(grouped, expected);
  EXPECT_EQ(ends.count(), 100u);
  EXPECT_EQ(std::count(grouped.begin(), grouped.end(), u'\n'), 100 / static_cast<int>(kLinesPerBlock));
}
