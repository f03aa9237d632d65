// The report of generated files of an online database's kind is the same
// bytes on the fast path as on the plain line-by-line path.
#include <gtest/gtest.h>

#include <string>

#include "app/performance_run.h"
#include "bench/counted_run.h"
#include "bench/pgn_generator.h"
#include "support/test_support.h"

namespace {

class GeneratedFileTest : public testing::Test {
 protected:
  ScratchDir dir;
};

// The plain path's report, temp.txt and counts are the reference; the fast path, with default
// options and then with tiny chunks on four threads, must match them byte for byte.
TEST_F(GeneratedFileTest, ReportIsTheSameOnBothPaths) {
  for (bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    PgnShape shape;
    shape.games = 6000;
    shape.players = 500;
    shape.crlf = crlf;
    // Each line-ending round draws its games from a seed of its own, so the two rounds do not
    // replay the same file.
    shape.seed = crlf ? 7 : 8;
    ASSERT_TRUE(write_generated_pgn("games.pgn", shape));
    RunCounts plain_counts, fast_counts;
    std::string expected = counted_report("games.pgn", nullptr, &plain_counts);
    std::string expected_list = read_file("temp.txt");
    EXPECT_EQ(plain_counts.games, 6000u);
    // The report's length follows from its player count alone: 846 bytes plus 212 a player, so 500
    // players give 106,846 bytes.
    EXPECT_EQ(expected.size(), 846 + 212 * plain_counts.players);

    const ImportOptions defaults;
    EXPECT_EQ(counted_report("games.pgn", &defaults, &fast_counts), expected);
    EXPECT_EQ(read_file("temp.txt"), expected_list);
    EXPECT_EQ(fast_counts.games, plain_counts.games);
    EXPECT_EQ(fast_counts.players, plain_counts.players);

    // Chunks of a few kilobytes read in small pieces put many lines on edges.
    ImportOptions small;
    // Odd sizes, with the piece far smaller than the chunk, make the edges fall at ever-different
    // places within lines.
    small.chunk_bytes = 4093;
    small.piece_bytes = 517;
    small.threads = 4;
    RunCounts small_counts;
    EXPECT_EQ(counted_report("games.pgn", &small, &small_counts), expected);
    EXPECT_EQ(small_counts.games, plain_counts.games);
    EXPECT_EQ(small_counts.players, plain_counts.players);
  }
}

// The same shape gives the same text twice and the same bytes on disk, with rating tags, clock
// comments and, when asked, CR LF line ends.
TEST_F(GeneratedFileTest, GeneratorGivesTheSameBytesForTheSameShape) {
  PgnShape shape;
  shape.games = 50;
  shape.players = 10;
  std::string text = generated_pgn(shape);
  EXPECT_EQ(generated_pgn(shape), text);
  ASSERT_TRUE(write_generated_pgn("g.pgn", shape));
  EXPECT_EQ(read_file("g.pgn"), text);
  EXPECT_NE(text.find("[WhiteElo \""), std::string::npos);
  EXPECT_NE(text.find("[%clk "), std::string::npos);
  shape.crlf = true;
  EXPECT_NE(generated_pgn(shape).find("]\r\n"), std::string::npos);
}

}  // namespace
