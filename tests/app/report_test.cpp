// The whole run to its report and temp.txt: the four lists byte for byte,
// rows of 51 bytes, the list file replaced or failing, the input untouched.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

#include "app/report.h"
#include "app/tournament_rating.h"
#include "support/file_state.h"
#include "support/pgn_game.h"
#include "support/raised_error.h"
#include "support/test_support.h"

namespace {

const std::string kTitle[] = {"Elenco in ORDINE ALFABETICO", "Elenco in ORDINE DI ELO",
                              "Elenco in ORDINE DI PERFORMANCE", "Elenco in ORDINE DI INCREMENTO/DECREMENTO"};
const std::string kHeader = " Giocatore                  Elo   Perf    Diff  Partite";
const std::string kRule(55, '-');

std::string block(int list, const std::string& rows) {
  return kTitle[list] + "\r\n\r\n" + kHeader + "\r\n" + kRule + rows + "\r\n" + kRule + "\r\n\r\n\r\n\r\n";
}

const std::string kAlpha = "\r\n Alpha                      2400  2450    50     2 ";
const std::string kBeta = "\r\n Beta                       2200  2000  -200     1 ";
const std::string kGamma = "\r\n Gamma                      2300  2400   100     1 ";

const std::string kWorkedExample =
    pgn_game("Alpha", "Beta", "1-0", 2400, 2200) + pgn_game("Gamma", "Alpha", "1/2-1/2", 2300, 2400);

std::string run_error(const std::string& file) {
  return raised_error([&] { performance_report(file); });
}

}  // namespace

TEST(Report, EmptyPlayerTable) {
  ScratchDir dir;
  std::string report = performance_report("missing.pgn");
  EXPECT_EQ(report.size(), 846u);
  EXPECT_EQ(report, block(0, "") + block(1, "") + block(2, "") + block(3, ""));
  EXPECT_EQ(read_file("temp.txt"), "\x1A");
}

TEST(Report, WorkedExampleByteForByte) {
  ScratchDir dir;
  write_file("games.pgn", kWorkedExample);
  std::string report = performance_report("games.pgn");
  std::string blocks[] = {block(0, kAlpha + kBeta + kGamma), block(1, kAlpha + kGamma + kBeta),
                          block(2, kAlpha + kGamma + kBeta), block(3, kGamma + kAlpha + kBeta)};
  EXPECT_EQ(blocks[0].size(), 367u);
  EXPECT_EQ(blocks[1].size(), 363u);
  EXPECT_EQ(blocks[2].size(), 371u);
  EXPECT_EQ(blocks[3].size(), 381u);
  EXPECT_EQ(report, blocks[0] + blocks[1] + blocks[2] + blocks[3]);
  EXPECT_EQ(report.size(), 1482u);
  EXPECT_EQ(read_file("temp.txt"), kGamma + kAlpha + kBeta + "\x1A");
  EXPECT_EQ(read_file("temp.txt").size(), 160u);

  // Two runs in a row start from nothing and give the same report.
  EXPECT_EQ(performance_report("games.pgn"), report);
}

TEST(Report, RowsAreFiftyOneBytesWhateverTheName) {
  ScratchDir dir;
  std::string pgn;
  for (int i = 0; i < 7; ++i) pgn += "[White \"Exactly25BytesLongName" + std::to_string(i) + "x\"]\n[Black \"B\xC3\xA9la\"]\n[Result \"0-1\"]\n[WhiteElo \"5\"]\n";
  write_file("g.pgn", pgn);
  std::string report = performance_report("g.pgn");
  EXPECT_EQ(report.size(), 846u + 212u * 8);
  std::string temp = read_file("temp.txt");
  EXPECT_EQ(temp.size(), 53u * 8 + 1);
  // Last list, by Perf - Elo: Bela's seven wins first, and a multi-byte
  // name is padded by its bytes.
  EXPECT_EQ(temp.substr(0, 53), "\r\n B\xC3\xA9la                         0   405   405     7 ");
  EXPECT_EQ(temp.substr(53, 53), "\r\n Exactly25BytesLongName0x      5  -400  -405     1 ");
}

// The report's buffer is reserved at this length, so a wrong one costs a
// copy of the whole report or memory it never uses.
TEST(Report, ItsSizeIsKnownAhead) {
  const struct {
    std::size_t players, bytes;
  } cases[] = {{0, 846}, {3, 1482}, {8, 846 + 212 * 8}};
  for (const auto& c : cases) EXPECT_EQ(report_size(c.players), c.bytes) << c.players << " players";
}

TEST(Report, AnExistingLongerListFileIsReplaced) {
  ScratchDir dir;
  write_file("temp.txt", std::string(5000, 'x'));
  performance_report("");
  EXPECT_EQ(read_file("temp.txt"), "\x1A");
}

TEST(Report, ListFileThatCannotBeCreated) {
  ScratchDir dir;
  write_file("games.pgn", kWorkedExample);
  std::filesystem::create_directory("temp.txt");
  EXPECT_EQ(run_error("games.pgn"), "Error TERM/2015  Create error: temp.txt (DOS Error 5)");
  // The tables are gone, so the next run starts from nothing.
  std::filesystem::remove("temp.txt");
  EXPECT_EQ(performance_report("games.pgn").size(), 1482u);
}

TEST(Report, ListFileThatCannotBeWritten) {
  ScratchDir dir;
  write_file("games.pgn", kWorkedExample);
  // A disk that fills partway through the first list: in a child process, a
  // file-size limit of 100 bytes, past which a write fails with EFBIG (27)
  // rather than raising SIGXFSZ.
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::fprintf(stderr, "[%s]\n", run_error("games.pgn").c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[Error TERM/2016  Write error: temp\\.txt \\(DOS Error 27\\)\\]");
}

TEST(Report, TheInputFileIsNotChanged) {
  ScratchDir dir;
  write_file("games.pgn", kWorkedExample);
  age_access_time("games.pgn");
  const FileState before = file_state("games.pgn");
  performance_report("games.pgn");
  EXPECT_EQ(file_state("games.pgn"), before);
  EXPECT_EQ(read_file("games.pgn"), kWorkedExample);
}
