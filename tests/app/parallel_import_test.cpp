// The fast import against the plain line-by-line import, on inputs chosen
// to fall on chunk and buffer edges: the games table (every row and field,
// and the current row) and the raised error must be the same; the fast path
// raises the data-width error itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/parallel_import.h"
#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/tag_scan.h"
#include "app/text_helpers.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "support/raised_error.h"
#include "support/table_rows.h"
#include "support/test_support.h"

namespace {

// What an import leaves behind, compared member by member by the defaulted ==: the games table's
// rows, its current row, and the raised error's text, which the tests expect to be "" when nothing
// was raised.
struct Outcome {
  std::vector<TableRow> rows;
  std::uint32_t current = 0;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// gtest finds this by argument lookup and uses it when an ASSERT_EQ on two Outcomes fails: first
// the row count, current row and error, then each row on a line of its own.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.rows.size() << " rows, current " << o.current << ", error \"" << o.error << "\"";
  for (const TableRow& r : o.rows) *os << "\n  " << testing::PrintToString(r);
}

// Runs an import from no table and reads back the games table, also when
// the import raised an error.
Outcome outcome_of(const std::function<void()>& import) {
  // Constructed first, so it is destroyed last, after the rows and the current row below have been
  // read into o.
  ReleaseTablesOnExit release;
  Outcome o;
  o.error = raised_error(import);
  db_select("1");
  // When db_table() gives null, rows stays empty and current keeps its default 0.
  if (const Table* t = db_table()) {
    o.rows = table_rows(*t);
    o.current = t->current();
  }
  return o;
}

// The reference outcome, from the line-by-line import; every fast outcome is compared against it.
Outcome plain(const std::string& file) {
  return outcome_of([&] { import_pgn_plain(file); });
}

// chunk_bytes and piece_bytes set where the fast import cuts the file; the tests make them tiny so
// that cuts fall inside tags, quotes and line ends.
Outcome fast(const std::string& file, std::size_t chunk, std::size_t piece, unsigned threads) {
  ImportOptions options;
  options.chunk_bytes = chunk;
  options.piece_bytes = piece;
  options.threads = threads;
  return outcome_of([&] { import_pgn_fast(file, options); });
}

// Splits of the file into chunks read a few bytes at a time, with one thread
// and with several; long files get fewer of the smallest sizes.
void expect_same_at_every_split(const std::string& content) {
  // Under 2000 bytes every split is affordable: 10 chunk sizes by 5 piece sizes by 2 thread counts
  // gives 100 runs, against 4 by 3 by 2, or 24, for a longer file.
  bool small = content.size() < 2000;
  std::vector<std::size_t> chunks = {64, 301, 4099, 1 << 20}, pieces = {7, 64, 1 << 16};
  if (small) {
    chunks.insert(chunks.end(), {1, 2, 3, 5, 8, 13});
    pieces.insert(pieces.end(), {1, 2});
  }
  write_file("in.pgn", content);
  // Computed once, because the plain import does not depend on chunk, piece or thread count.
  Outcome expected = plain("in.pgn");
  for (std::size_t chunk : chunks)
    for (std::size_t piece : pieces)
      for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + ", piece " + std::to_string(piece) + ", threads " +
                     std::to_string(threads));
        // ASSERT stops at the first split that differs, and the trace above names that split.
        ASSERT_EQ(fast("in.pgn", chunk, piece, threads), expected);
      }
}

// Lines of 300 bytes that push the tags after them into a later chunk at the smaller chunk sizes
// tried, so that errors and names land in different chunks.
const std::string kFiller(300, 'x');

struct Case {
  const char* what;
  std::string content;
};

// Built once and kept; the error test picks cases by position (3, 5, 6 and 19 to 24), so inserting
// or reordering cases changes what that test checks.
const std::vector<Case>& tricky_cases() {
  // The zero-byte case passes its length, 29, so the string keeps the bytes after each \0: three
  // mark bytes, then 26 bytes of tags.
  static const std::vector<Case> cases = {
      {"games with CR LF",
       "[Event \"Club\"]\r\n[White \"Alpha\"]\r\n[Black \"Beta\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2400\"]\r\n"
       "[BlackElo \"2200\"]\r\n\r\n1. e4 {[%clk 0:03:00]} e5 1-0\r\n\r\n[White \"Gamma\"]\r\n[Black \"Alpha\"]\r\n"
       "[Result \"1/2-1/2\"]\r\n[WhiteElo \"2300\"]\r\n[BlackElo \"2400\"]\r\n"},
      {"games with LF", "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"1-0\"]\n[WhiteElo \"2400\"]\n\n"
                        "[White \"Gamma\"]\n[Black \"Alpha\"]\n[BlackElo \"2400\"]\n"},
      {"lone CRs and CR CR LF", "[White \"A\"]\r[Black \"B\"]\r\r\n[Result \"1-0\"]\r\r\n\r\r[White \"C\"]\n\r"
                                "[BlackElo \"7\"]\r"},
      {"tags before the first White, one too wide",
       "[Black \"X\"]\n[WhiteElo \"100000\"]\n[Result \"1-0\"]\n" + kFiller + "\n[White \"A\"]\n[BlackElo \"2400\"]\n"},
      {"a game without White fills the row before",
       "[White \"A\"]\n[Black \"B\"]\n\n" + kFiller + "\n[Black \"C\"]\n[Result \"0-1\"]\n[WhiteElo \"12\"]\n[White \"D\"]\n"},
      {"the early bad rating wins", "[White \"A\"]\n[WhiteElo \"123456\"]\n" + kFiller + "\n[White \"B\"]\n" +
                                        kFiller + "\n[BlackElo \"-10000\"]\n"},
      {"the early bad rating wins, other field", "[White \"A\"]\n" + kFiller + "\n[BlackElo \"-10000\"]\n" +
                                                     kFiller + "\n[White \"B\"]\n[WhiteElo \"123456\"]\n"},
      {"a bad rating in a later chunk's first lines",
       "[White \"A\"]\n[Black \"B\"]\n" + kFiller + "\n[BlackElo \"99999.5\"]\n[White \"C\"]\n"},
      {"the last line has no line end", "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]"},
      {"several tags on one line", "[White \"A\"] [Black \"B\"] [Result \"1-0\"] [WhiteElo \"2400\"]\n"
                                   "[Black \"D\"] [White \"C\"] [BlackElo \"1.5\"]\n[White \"E\"][White \"F\"]\n"},
      {"openings and closings inside values",
       "[White \"[White \"Name\"]\"]\n[White  \"Two blanks\"]\n[Black \"Al\"]pha\"]\n[Result \"1-0\" ]\n"
       "[WhiteElo \"2400\"]5\n[BlackElo \"2400\"].5\n[Black \"\"\"]]\"]\n"},
      {"ratings of many digits", "[White \"A\"]\n[WhiteElo \"0000000000000000000000000000002400\"]\n"
                                 "[BlackElo \"2450.4999999999995\"]\n[White \"B\"]\n[BlackElo \" \t-9999.49\"]\n"
                                 "[WhiteElo \"99999999999999999999999999999999\"]\n"},
      {"a byte-order mark and zero bytes", std::string("\xEF\xBB\xBF[White \"A\0B\"]\n[Black \"\0\"]\n", 29)},
      {"move text that holds a tag", "[White \"A\"]\n1. e4 {[White \"comment\"]} [%eval 0.2] [Black \"x\"]\n"},
      {"no line at all", ""},
      {"only line ends", "\r\n\n\r\r\r\n\n"},
      {"a long line with a tag in its middle",
       std::string(5000, 'y') + "[White \"Long\"]" + std::string(5000, 'z') + "\n[Black \"B\"]\n"},
      {"White two thousand times on one line", [] {
         // One line of 2000 White tags, N0 to N1999, with no line end between them, so a single
         // line spans many chunks and pieces.
         std::string s;
         for (int i = 0; i < 2000; ++i) s += "[White \"N" + std::to_string(i) + "\"]";
         return s + "\n[BlackElo \"5\"]\n";
       }()},
      {"a long last line without line end", "[White \"A\"]\n" + std::string(20000, 'q') +
                                                "[Black \"Bee\"] [Result \"0-1\"] [WhiteElo \"77\"]"},
      // Width errors: the fields stored before the error are those of the
      // plain import, the rows and the current row too.
      {"an error in a chunk's prefix after fields that fit",
       "[White \"A\"]\n" + kFiller + "\n[Black \"B\"]\n[WhiteElo \"2000\"]\n[BlackElo \"100000\"]\n[Result \"1-0\"]\n"
       "[White \"C\"]\n[WhiteElo \"123456\"]\n"},
      {"an error in a long line", "[White \"A\"]\n[Black \"B\"]\n[WhiteElo \"123456\"] " + std::string(5000, 'x') +
                                      "\n[White \"C\"]\n"},
      {"an error in a long line of a chunk's prefix, after a name on it",
       "[White \"A\"]\n" + kFiller + "\n[BlackElo \"100000\"] [Black \"Z\"]" + std::string(3000, 'w') +
           "\n[White \"C\"]\n"},
      {"two errors in different chunks, the earlier in a prefix",
       "[White \"A\"]\n" + kFiller + "\n[WhiteElo \"-10000\"]\n" + kFiller + "\n[White \"B\"]\n[BlackElo \"100000\"]\n"},
      {"an error before any row, then one that counts",
       "[WhiteElo \"100000\"]\n[Black \"X\"]\n" + kFiller + "\n[White \"A\"]\n[Result \"1-0\"]\n[BlackElo \"100000\"]\n"},
      {"a rating too wide in a chunk's prefix keeps the row's earlier value",
       "[White \"A\"]\n[WhiteElo \"2500\"]\n" + kFiller + "\n[WhiteElo \"100000\"]\n"},
  };
  return cases;
}

class ParallelImportTest : public testing::Test {
 protected:
  ScratchDir dir;
};

// Each case gets the full sweep of splits, and SCOPED_TRACE names the case in any failure.
TEST_F(ParallelImportTest, TrickyInputsGiveWhatThePlainImportGivesAtEveryChunkEdge) {
  for (const Case& c : tricky_cases()) {
    SCOPED_TRACE(c.what);
    expect_same_at_every_split(c.content);
  }
}

// The plain import is checked against the expected text too, so a wrong expectation shows on the
// reference and not only on the fast path.
TEST_F(ParallelImportTest, ErrorsComeOutAsThePlainImportRaisesThem) {
  // The first bad rating of the file wins, wherever the chunks fall; a bad
  // rating before the first "[White " line raises nothing.
  const struct {
    // The DBFNTX/1021 text of the field that overflowed, or "" for case 3, whose over-wide
    // WhiteElo comes before any White line.
    std::string content;
    const char* error;
  } cases[] = {
      {tricky_cases()[5].content, "Error DBFNTX/1021  Data width error: WHITEELO"},
      {tricky_cases()[6].content, "Error DBFNTX/1021  Data width error: BLACKELO"},
      {tricky_cases()[3].content, ""},
      {tricky_cases()[19].content, "Error DBFNTX/1021  Data width error: BLACKELO"},
      {tricky_cases()[20].content, "Error DBFNTX/1021  Data width error: WHITEELO"},
      {tricky_cases()[21].content, "Error DBFNTX/1021  Data width error: BLACKELO"},
      {tricky_cases()[22].content, "Error DBFNTX/1021  Data width error: WHITEELO"},
      {tricky_cases()[23].content, "Error DBFNTX/1021  Data width error: BLACKELO"},
      {tricky_cases()[24].content, "Error DBFNTX/1021  Data width error: WHITEELO"},
  };
  for (const auto& c : cases) {
    write_file("in.pgn", c.content);
    EXPECT_EQ(plain("in.pgn").error, c.error);
    // Four chunk sizes, from 7 bytes to 1 MiB, each with piece 16 and 3 threads, so that the first
    // bad rating falls in a prefix, in a later chunk or in the only chunk.
    for (std::size_t chunk : {7u, 40u, 333u, 1u << 20}) EXPECT_EQ(fast("in.pgn", chunk, 16, 3).error, c.error);
  }
}

TEST_F(ParallelImportTest, RandomInputsGiveWhatThePlainImportGives) {
  // Fragments that build and break tags: openings without their closings, stray quotes and
  // brackets, every kind of line end, ratings at and beyond the width (99999, 100000), a clock
  // comment and a two-byte é.
  const char* const fragments[] = {
      "[White \"", "[Black \"", "[Result \"", "[WhiteElo \"", "[BlackElo \"", "\"]", "\"", "]", "[", "\r", "\n",
      "\r\n",      " ",         "1-0",       "0-1",          "1/2-1/2",      "2400", "-", ".", "99999", "100000",
      "Ab",        "[%clk 0:01:00]", "{",    "}",            "[White ",      "\t",  "5",  "\xC3\xA9",
  };
  // A fixed seed makes every run of this test build the same 300 inputs; next() takes a 64-bit
  // linear congruential step and returns its top 31 bits.
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 300; ++round) {
    std::string content;
    // From 0 to 119 fragments; 0 gives an empty file.
    for (unsigned n = next() % 120; n > 0; --n) content += fragments[next() % std::size(fragments)];
    write_file("in.pgn", content);
    Outcome expected = plain("in.pgn");
    // chunk from 1 to 64, piece from 1 to 32 and threads from 1 to 4, all drawn after content so
    // that each round's input does not depend on them.
    std::size_t chunk = 1 + next() % 64, piece = 1 + next() % 32;
    unsigned threads = 1 + next() % 4;
    // The content is printed escaped, so a failing input can be copied back into a case.
    SCOPED_TRACE(testing::PrintToString(content) + " chunk " + std::to_string(chunk) + " piece " +
                 std::to_string(piece));
    ASSERT_EQ(fast("in.pgn", chunk, piece, threads), expected);
  }
}

// Checked only by outcome: import_pgn must match the plain import on the CR LF case, and on a file
// that does not exist it must leave no rows and Table::kNoRow as the current row.
TEST_F(ParallelImportTest, ImportPgnRunsTheFastPath) {
  write_file("in.pgn", tricky_cases()[0].content);
  EXPECT_EQ(outcome_of([] { import_pgn("in.pgn"); }), plain("in.pgn"));
  Outcome missing = outcome_of([] { import_pgn("missing.pgn"); });
  EXPECT_TRUE(missing.rows.empty());
  EXPECT_EQ(missing.current, Table::kNoRow);
}

// A line met in pieces gives the tests, the name heads and the ratings of
// the whole line.
TEST(LongLineTest, PiecesGiveWhatTheWholeLineGives) {
  // Lines with nested openings, signs and decimals, a name of 40 bytes (over kNameWidth), a
  // near-tag that must not match, and a rating of more than 50 digits.
  const std::string lines[] = {
      "[White \"Alpha\"] [Black \"Beta\"]",
      "x[White \"[White \"Nested\"]\"] tail",
      "[WhiteElo \"  -2400.5\"]9 [BlackElo \"+.5\"] [Result \"1/2-1/2\"]",
      "[Black \"" + std::string(40, 'n') + "\"] [WhiteElo \"1.2.3\"]",
      "no tag here [Whit e \"\"]",
      "[BlackElo \"" + std::string(30, '0') + "123456789012345678901.25\"] [WhiteElo \"7\"]",
  };
  for (const std::string& line : lines) {
    for (std::size_t piece : {1u, 2u, 3u, 5u, 11u, 1000u}) {
      LongLine pieces;
      // Each feed gets `piece` bytes and the last one the remainder; piece 1000 feeds each line
      // whole, and finish() comes only after the last feed.
      for (std::size_t at = 0; at < line.size(); at += piece) pieces.feed(std::string_view(line).substr(at, piece));
      pieces.finish();
      SCOPED_TRACE(line + " piece " + std::to_string(piece));
      ASSERT_EQ(pieces.tags(), tags_in_line(line));
      for (int t = 0; t < TAG_COUNT; ++t) {
        // The reference is taken from the whole line through ATREPL, with the tag's opening and
        // with kTagClosing; ratings then go through VAL, and names are compared on their first
        // kNameWidth bytes only.
        std::string value = ATREPL(kTagClosing, ATREPL(kTagTexts[t].opening, line));
        if (kTagTexts[t].rating) {
          EXPECT_EQ(pieces.rating(t).value(), VAL(value).value());
          EXPECT_EQ(pieces.rating(t).is_float, VAL(value).is_float);
        } else {
          EXPECT_EQ(pieces.value_head(t), value.substr(0, kNameWidth));
        }
      }
    }
  }
}

}  // namespace
