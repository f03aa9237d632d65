// ErrorLog.Htm: its head and entries byte for byte, created or appended
// to, and a link, a pipe or a folder in its place.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/error_log.h"
#include "support/test_support.h"

namespace {

// Three frames, each ending in CR LF; the entry puts "<BR>\r\n" after each one.
const char kChain[] = "Called from PROCEDI(112)\r\nCalled from (b)MAIN(48)\r\nCalled from MAIN(61)\r\n";
const char kText[] = "Error DBFNTX/1021  Data width error: PERF";

// Builds a broken-down time from calendar values. For example, at(2009, 3, 7, ...) stores tm_year
// 109 and tm_mon 2, which the expected entry prints as 03/07/09.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The error text is closed by "</p><BR>", then each chain line of kChain is followed by its own
// "<BR>\r\n", and a rule ends the entry.
const char kEntry[] =
    "<p class=\"updated\">Date:03/07/09  Time: 05:04:09<BR>\r\n"
    "Error DBFNTX/1021  Data width error: PERF</p><BR>\r\n"
    "Called from PROCEDI(112)\r\n"
    "<BR>\r\n"
    "Called from (b)MAIN(48)\r\n"
    "<BR>\r\n"
    "Called from MAIN(61)\r\n"
    "<BR>\r\n"
    "<HR>\r\n";

TEST(ErrorLog, EntryByteForByte) {
  EXPECT_EQ(error_log_entry(kText, kChain, at(2009, 3, 7, 5, 4, 9)), kEntry);
  // Hours run 00 to 23 and the year has two digits.
  std::string late = error_log_entry(kText, "", at(2026, 12, 31, 23, 59, 58));
  // With an empty chain, nothing lies between the error text's line and the closing rule.
  EXPECT_EQ(late,
            "<p class=\"updated\">Date:12/31/26  Time: 23:59:58<BR>\r\n"
            "Error DBFNTX/1021  Data width error: PERF</p><BR>\r\n"
            "<HR>\r\n");
}

TEST(ErrorLog, HeadLinesAroundTheStyleBlock) {
  std::string head = error_log_head();
  const std::string start = "<HTML><HEAD><TITLE>\r\nHMG Errorlog File\r\n</TITLE></HEAD>\r\n";
  const std::string end = "<BODY>\r\n<H1 Align=Center>\r\nHMG Errorlog File\r\n</H1><BR>\r\n<HR>\r\n";
  // Guarantees that both substr calls below stay in range and that a style block sits between the
  // two fixed parts.
  ASSERT_GT(head.size(), start.size() + end.size());
  EXPECT_EQ(head.substr(0, start.size()), start);
  EXPECT_EQ(head.substr(head.size() - end.size()), end);
  std::string style = head.substr(start.size(), head.size() - start.size() - end.size());
  // rfind at position 0 only matches a prefix, so the block must open with the style tag.
  EXPECT_EQ(style.rfind("<style>\r\n", 0), 0u);
  for (const char* rule : {"body {", "h1 {", ".updated {", ".normaltext {"})
    EXPECT_NE(style.find(rule), std::string::npos) << rule;
  // Every line ends with CR LF: no other LF, no other CR.
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\n') {
      EXPECT_EQ(head[i - 1], '\r') << i;
    }
    if (head[i] == '\r') {
      // At the last index this reads the string's terminating null, so a lone CR at the very end
      // fails.
      EXPECT_EQ(head[i + 1], '\n') << i;
    }
  }
  // The head leaves BODY and HTML open, so that entries appended after it stay inside the page.
  EXPECT_EQ(head.find("</BODY>"), std::string::npos);
  EXPECT_EQ(head.find("</HTML>"), std::string::npos);
}

TEST(ErrorLog, CreatedWithItsHeadThenAppendedWithout) {
  ScratchDir dir;
  ASSERT_TRUE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  // A file that did not exist gets the head, then the entry.
  EXPECT_EQ(read_file(kErrorLogFile), error_log_head() + kEntry);
  ASSERT_TRUE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  // The second call adds only the entry, not a second head.
  EXPECT_EQ(read_file(kErrorLogFile), error_log_head() + kEntry + kEntry);
}

TEST(ErrorLog, ExistingFileKeptWholeAndWrittenAtItsEnd) {
  ScratchDir dir;
  write_file(kErrorLogFile, "earlier\r\n");
  ASSERT_TRUE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  // A file that already has content gets no head, even one that does not look like a log.
  EXPECT_EQ(read_file(kErrorLogFile), std::string("earlier\r\n") + kEntry);
}

TEST(ErrorLog, AnEmptyLogIsANewOne) {
  // Created on a full disk, it lost its head; the next entry brings it.
  ScratchDir dir;
  // A file of zero bytes is treated as a new log.
  write_file(kErrorLogFile, "");
  ASSERT_TRUE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  EXPECT_EQ(read_file(kErrorLogFile), error_log_head() + kEntry);
}

TEST(ErrorLog, LinkOrPipeIsALogThatCannotBeOpened) {
  const struct {
    const char* what;
    void (*make)();
  } cases[] = {
      {"a link to a file", [] { std::filesystem::create_symlink("victim.txt", kErrorLogFile); }},
      {"a link to no file", [] { std::filesystem::create_symlink("missing.txt", kErrorLogFile); }},
      {"a pipe", [] { ::mkfifo(kErrorLogFile, 0666); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in its own fresh folder, so a leftover link or pipe cannot reach the next
    // case.
    ScratchDir dir;
    write_file("victim.txt", "another user's file\n");
    c.make();
    EXPECT_FALSE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
    // Nothing is written through a link to its target.
    EXPECT_EQ(read_file("victim.txt"), "another user's file\n");
    // A link to a missing file must not create that file.
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
  }
}

TEST(ErrorLog, NeitherOpenedNorCreated) {
  ScratchDir dir;
  std::filesystem::create_directory(kErrorLogFile);
  EXPECT_FALSE(append_error_log(kErrorLogFile, kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  // The call fails without creating anything inside the folder.
  EXPECT_TRUE(std::filesystem::is_empty(kErrorLogFile));
  EXPECT_FALSE(append_error_log("no-such-folder/ErrorLog.Htm", kText, kChain, at(2009, 3, 7, 5, 4, 9)));
  // A missing parent folder is not created.
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

}  // namespace
