// The import of a PGN file into the games table: one row per "[White " line,
// the tags that fill it, the layout of a tag line, line ends and file names.
#include <gtest/gtest.h>

#include <vector>

#include "app/parallel_import.h"
#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "support/raised_error.h"
#include "support/table_rows.h"
#include "support/test_support.h"

namespace {

using Rows = std::vector<TableRow>;

// Cuts or pads with blanks to the fixed width of a text field, so "Alpha" at 25 becomes Alpha
// followed by 20 blanks.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// Builds a games row as it reads back, in the column order White, Black, Result, WhiteElo,
// BlackElo: names padded to 25 bytes, the result to 10, ratings as decimal text, so a missing
// rating reads "0".
TableRow row(std::string white, std::string black, std::string result, std::int64_t we, std::int64_t be) {
  return {pad(white, 25), pad(black, 25), pad(result, 10), std::to_string(we), std::to_string(be)};
}

class ImportTest : public testing::Test {
 protected:
  // Overwrites in.pgn in the scratch directory on each call, so one test can import several
  // contents in turn.
  Rows import(const std::string& content) {
    write_file("in.pgn", content);
    return import_file("in.pgn");
  }

  Rows import_file(const std::string& name) {
    { ReleaseTablesOnExit previous; }  // every import starts from no table, as every run does
    import_pgn(name);
    // db_table() is dereferenced unchecked, so each import, even of a file that cannot be opened,
    // is expected to leave a table selected.
    return table_rows(*db_table());
  }

  ScratchDir dir;
  // Declared after dir, so it is destroyed first: the tables are released before the scratch
  // directory goes away.
  ReleaseTablesOnExit release;
};

// Besides the five tags of a row it holds an Event tag and move text whose clock comment contains
// brackets; neither reaches the row.
const char kGame[] =
    "[Event \"Club\"]\r\n[White \"Alpha\"]\r\n[Black \"Beta\"]\r\n[Result \"1-0\"]\r\n"
    "[WhiteElo \"2400\"]\r\n[BlackElo \"2200\"]\r\n\r\n1. e4 e5 {[%clk 0:01:00]} 1-0\r\n\r\n";

}  // namespace

TEST_F(ImportTest, OneRowPerGameWhateverTheLineEnds) {
  const Rows expected = {row("Alpha", "Beta", "1-0", 2400, 2200)};
  // lf drops every CR and cr drops every LF, giving the same game with LF-only and CR-only line
  // ends.
  std::string crlf = kGame, lf, cr;
  for (char c : crlf) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  EXPECT_EQ(import(crlf), expected);
  EXPECT_EQ(import(lf), expected);
  EXPECT_EQ(import(cr), expected);
  // A last line without a line end is read like any other.
  EXPECT_EQ(import("[White \"Alpha\"]\n[Black \"Beta\"]"), (Rows{row("Alpha", "Beta", "", 0, 0)}));
}

TEST_F(ImportTest, FilesThatCannotBeOpenedGiveAnEmptyTable) {
  // An empty name, a missing file, a directory, an empty file and a file with no White tag all
  // give zero rows.
  EXPECT_TRUE(import_file("").empty());
  EXPECT_TRUE(import_file("missing.pgn").empty());
  EXPECT_TRUE(import_file(dir.path()).empty());
  EXPECT_TRUE(import("").empty());
  EXPECT_TRUE(import("no tags at all\r\n").empty());
}

TEST_F(ImportTest, TagsFillTheRowStartedLast) {
  struct Case {
    const char* what;
    std::string content;
    Rows rows;
  } cases[] = {
      {"tags before the first White are dropped",
       "[Black \"X\"]\n[WhiteElo \"100000\"]\n[White \"A\"]\n", {row("A", "", "", 0, 0)}},
      {"a game without White overwrites the previous row",
       "[White \"A\"]\n[Black \"B\"]\n[Black \"C\"]\n[Result \"0-1\"]\n", {row("A", "C", "0-1", 0, 0)}},
      {"White after the other tags",
       "[White \"A\"]\n[Black \"B\"]\n[Black \"D\"]\n[White \"C\"]\n", {row("A", "D", "", 0, 0), row("C", "", "", 0, 0)}},
      {"White and Black on one line",
       "[White \"Al\"] [Black \"Bo\"]\n",
       {row("Al [Black \"Bo", "[White \"Al Bo", "", 0, 0)}},
      {"the same tag twice on one line", "[White \"A\"] [White \"B\"]\n", {row("A B", "", "", 0, 0)}},
      {"Black before White on one line", "[Black \"B\"][White \"A\"]\n", {row("[Black \"BA", "B[White \"A", "", 0, 0)}},
      {"[White inside move text", "[White \"A\"]\n1. e4 {see [White \"X\"]}\n", {row("A", "", "", 0, 0), row("1. e4 {see X}", "", "", 0, 0)}},
  };
  // Each case imports into a fresh table, so rows never carry over between cases.
  for (const Case& c : cases) {
    EXPECT_EQ(import(c.content), c.rows) << c.what;
  }
}

TEST_F(ImportTest, TheLayoutOfATagLine) {
  struct Case {
    const char* line;
    Rows rows;
  } cases[] = {
      {"[white \"A\"]", {}},  // no test passes: no row
      {"[White  \"A\"]", {row("[White  \"A", "", "", 0, 0)}},
      {"[White \"A\" ]", {row("A\" ]", "", "", 0, 0)}},
      {"  [White \"A\"]", {row("  A", "", "", 0, 0)}},
      {"[White \"A\"] {comment}", {row("A {comment}", "", "", 0, 0)}},
      {"[White \"\"]", {row("", "", "", 0, 0)}},
      {"[White \"A\"]B\"]\"]", {row("AB", "", "", 0, 0)}},
      {"[White \"" "\xC3\x89tienne\"]", {row("\xC3\x89tienne", "", "", 0, 0)}},
      {"[White \"Abcdefghijklmnopqrstuvwxyz0123\"]", {row("Abcdefghijklmnopqrstuvwxy", "", "", 0, 0)}},
  };
  // Each tag line is given a CR LF end, so only the layout inside the line varies.
  for (const Case& c : cases) EXPECT_EQ(import(std::string(c.line) + "\r\n"), c.rows) << c.line;
}

TEST_F(ImportTest, RatingsAndResults) {
  struct Case {
    const char* tags;
    const char* result;
    std::int64_t white_elo, black_elo;
  } cases[] = {
      {"[WhiteElo \"2400.5\"]\n[BlackElo \"2,400\"]", "", 2401, 2},
      // The second value keeps the first tag, where VAL finds no number.
      {"[WhiteElo \"2400\"][BlackElo \"2200\"]", "", 2400, 0},
      {"[WhiteElo \"?\"][BlackElo \"-\"]", "", 0, 0},
      {"[WhiteElo \"-9999\"]", "", -9999, 0},
      {"[WhiteElo  \"2400\"]", "", 0, 0},
      {"[WhiteElo \"2400\"]5", "", 24005, 0},
      {"[WhiteElo \"2400\"] 5", "", 2400, 0},
      {"[Result \"1/2-1/2 {long result}\"]", "1/2-1/2 {l", 0, 0},
  };
  for (const Case& c : cases) {
    // The leading White tag starts the row that the tags under test then fill.
    Rows rows = import(std::string("[White \"A\"]\n") + c.tags + "\n");
    ASSERT_EQ(rows.size(), 1u) << c.tags;
    // "2400.5" rounds to 2401, and "2,400" reads as 2 because the number stops at the comma.
    EXPECT_EQ(rows[0][GAME_WHITE_ELO], std::to_string(c.white_elo)) << c.tags;
    EXPECT_EQ(rows[0][GAME_BLACK_ELO], std::to_string(c.black_elo)) << c.tags;
    EXPECT_EQ(rows[0][GAME_RESULT], pad(c.result, 10)) << c.tags;
  }
}

TEST_F(ImportTest, CrBeforeCrLfStaysInTheValue) {
  // The CR left before each CR LF does not stop WhiteElo from reading 2400.
  EXPECT_EQ(import("[White \"A\"]\r\r\n[WhiteElo \"2400\"]\r\r\n"),
            (Rows{row("A", "", "", 2400, 0)}));
  // Under the line-end rule a CR CR LF is a lone CR and a CR LF: two lines.
  EXPECT_EQ(import("[White \"A\"]\r\r\n[Black \"B\"]\r\r\n"), (Rows{row("A", "B", "", 0, 0)}));
}

TEST_F(ImportTest, ByteOrderMarkStartsTheFirstLine) {
  // The literal is split because a hex escape would otherwise swallow the following A; the three
  // marker bytes stay at the head of the White value.
  EXPECT_EQ(import("\xEF\xBB\xBF[White \"A\"]\n"), (Rows{row("\xEF\xBB\xBF" "A", "", "", 0, 0)}));
}

TEST_F(ImportTest, FileNamesAreUsedAsTheyStand) {
  // The leading and trailing blanks and the non-ASCII bytes of the names are passed to the import
  // unchanged.
  write_file(" spaced name .pgn", "[White \"S\"]\n");
  EXPECT_EQ(import_file(" spaced name .pgn").size(), 1u);
  write_file("\xC3\xA9t\xC3\xA9.txt", "[White \"U\"]\n");
  EXPECT_EQ(import_file("\xC3\xA9t\xC3\xA9.txt").size(), 1u);
}

TEST_F(ImportTest, RatingOutOfRangeRaisesTheDataWidthError) {
  write_file("in.pgn", "[White \"A\"]\n[WhiteElo \"100000\"]\n[BlackElo \"2000\"]\n");
  // 100000 has six digits and does not fit the WhiteElo field, so the store raises before BlackElo
  // is read.
  EXPECT_EQ(raised_error([] { import_pgn("in.pgn"); }), "Error DBFNTX/1021  Data width error: WHITEELO");
  // Nothing after the failing store ran.
  EXPECT_EQ(field_get_number(GAME_BLACK_ELO), 0);
}
