// Files from anywhere: binary junk, huge lines, absurd values, a file cut
// short while it is read.  Each run ends with its report (or the data-width
// error), within memory in proportion to what it holds, and leaves the
// input file as it was.  Every run goes in a child process, so that its own
// peak memory can be told and a crash fails the test rather than the program.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/line_reader.h"
#include "app/list_file.h"
#include "app/performance_run.h"
#include "bench/counted_run.h"
#include "platform/file_access.h"
#include "platform/runtime_error.h"
#include "support/child_fields.h"
#include "support/file_state.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_IS_MEASURABLE 0  // the sanitizer's shadow and quarantine swamp it
#else
#define MEMORY_IS_MEASURABLE 1
#endif

namespace {

using Run = std::string (*)(const std::string&, RunCounts*);

struct Path {
  const char* name;
  Run run;
};

std::vector<Path> paths() {
  static const ImportOptions defaults;  // performance_report's
  return {{"performance_report", [](const std::string& f, RunCounts* c) { return counted_report(f, &defaults, c); }},
          {"performance_report_plain", [](const std::string& f, RunCounts* c) { return counted_report(f, nullptr, c); }}};
}

struct Result {
  bool crashed = false;
  bool failed = false;
  std::string error;  // the run-time error's text
  std::string report, list_file;
  RunCounts counts;
  long long peak_growth = 0;  // bytes the child's resident set grew by at most
};

long long peak_rss() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_maxrss) * 1024;
}

// Runs `run` on `file` in a child process and brings back what it gave.
Result run_in_child(Run run, const std::string& file) {
  const auto fields = fields_from_child([&] {
    long long before = peak_rss();
    std::vector<std::string> out;
    RunCounts counts;
    try {
      std::string report = run(file, &counts);
      out = {"ok", report, read_file(kListFile)};
    } catch (const RunTimeException& e) {
      out = {"error", error_text(e.error()), ""};
    }
    for (long long n : {static_cast<long long>(counts.games), static_cast<long long>(counts.players), peak_rss() - before})
      out.push_back(std::to_string(n));
    return out;
  });
  Result r;
  if (!fields || fields->size() != 6) {
    r.crashed = true;
    return r;
  }
  const std::vector<std::string>& f = *fields;
  r.failed = f[0] != "ok";
  (r.failed ? r.error : r.report) = f[1];
  r.list_file = f[2];
  r.counts.games = std::stoul(f[3]);
  r.counts.players = std::stoul(f[4]);
  r.peak_growth = std::stoll(f[5]);
  return r;
}

std::string row(std::string name, int elo, int perf, int diff, int games) {
  name.resize(25, ' ');
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%5d %5d %5d %5d ", elo, perf, diff, games);
  return " " + name + " " + numbers;
}

// The first list of a report: its rows, each without the CR LF before it.
std::vector<std::string> first_list(const std::string& report) {
  std::vector<std::string> rows;
  std::size_t at = report.find(std::string(55, '-'));
  if (at == std::string::npos) return rows;
  at += 55;
  while (report.compare(at, 3, "\r\n ") == 0) {
    rows.push_back(report.substr(at + 2, 51));
    at += 53;
  }
  return rows;
}

struct Case {
  const char* what;
  std::string content;
  std::vector<std::string> list;  // the first list's rows; unused when an error is expected
  const char* error;              // the error's text, or nullptr
};

// Runs a case on every path: the listed rows or the error, the report's and
// temp.txt's lengths, memory in proportion to the file, the file unchanged.
void expect_case(const Case& c) {
  ScratchDir dir;
  write_file("in.pgn", c.content);
  age_access_time("in.pgn");
  const FileState before = file_state("in.pgn");
  for (const Path& path : paths()) {
    SCOPED_TRACE(std::string(c.what) + " on " + path.name);
    Result r = run_in_child(path.run, "in.pgn");
    ASSERT_FALSE(r.crashed);
    if (c.error) {
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.error, c.error);
    } else {
      ASSERT_FALSE(r.failed) << r.error;
      const std::size_t n = c.list.size();
      EXPECT_EQ(r.counts.players, n);
      EXPECT_EQ(r.report.size(), 846 + 212 * n);
      EXPECT_EQ(r.list_file.size(), 53 * n + 1);
      EXPECT_EQ(first_list(r.report), c.list);
    }
#if MEMORY_IS_MEASURABLE
    // A long line is held whole, with room to grow and the values cut from
    // it; nothing is held per byte beyond that.
    EXPECT_LT(r.peak_growth, 4 * static_cast<long long>(c.content.size()) + (64ll << 20));
#endif
    EXPECT_EQ(file_state("in.pgn"), before);
  }
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

}  // namespace

TEST(HostileFiles, OnlyZeroBytes) {
  // One line of zero bytes: no tag, no game.
  expect_case({"16 MB of zero bytes", std::string(16u << 20, '\0'), {}, nullptr});
}

TEST(HostileFiles, OneHundredMegabyteLineWithoutLineEnd) {
  // The bytes after the last line end are the last line, however long.
  std::string line = "[White \"" + std::string(100u << 20, 'x') + "\"]";
  expect_case({"a 100 MB line", line, {row("", 0, 0, 0, 1), row(std::string(25, 'x'), 0, 0, 0, 1)}, nullptr});
  expect_case({"a 100 MB line of no tag", std::string(100u << 20, 'y'), {}, nullptr});
}

TEST(HostileFiles, TagOpeningsTenThousandTimesOnOneLine) {
  const Case cases[] = {
      // One row however often the test text occurs; no quote, so nothing is
      // removed from the name.
      {"[White  x 10000", repeat("[White ", 10000) + "\r\n",
       {row("", 0, 0, 0, 1), row("[White [White [White [Whi", 0, 0, 0, 1)}, nullptr},
      // Every opening removed: a blank White meets the blank Black.
      {"[White \" x 10000", repeat("[White \"", 10000) + "\r\n", {row("", 0, 0, 0, 2)}, nullptr},
      {"all five x 2000", repeat("[White \"A\"][Black \"B\"][Result \"1-0\"][WhiteElo \"1\"][BlackElo \"2\"]", 2000),
       {row("A[Black \"B[Result \"1-0[Wh", 0, 0, 0, 1), row("[White \"AB[Result \"1-0[Wh", 0, 0, 0, 1)}, nullptr},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(HostileFiles, NameOfTenThousandBytes) {
  std::string long_utf8 = repeat("\xC3\xA9", 5000);  // é, cut inside the 13th
  const Case cases[] = {
      {"ASCII", "[White \"" + std::string(10000, 'N') + "\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n",
       {row("B", 0, -400, -400, 1), row(std::string(25, 'N'), 0, 400, 400, 1)}, nullptr},
      {"UTF-8", "[White \"B\"]\r\n[Black \"" + long_utf8 + "\"]\r\n[Result \"0-1\"]\r\n",
       {row("B", 0, -400, -400, 1), row(long_utf8.substr(0, 25), 0, 400, 400, 1)}, nullptr},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(HostileFiles, RatingOfFourHundredDigits) {
  const std::string game = "[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n";
  const Case cases[] = {
      {"digits", game + "[WhiteElo \"" + std::string(400, '9') + "\"]\r\n", {},
       "Error DBFNTX/1021  Data width error: WHITEELO"},
      {"negative", game + "[BlackElo \"-" + std::string(400, '1') + "\"]\r\n", {},
       "Error DBFNTX/1021  Data width error: BLACKELO"},
      // Leading zeros never make the number overflow.
      {"zeros", game + "[BlackElo \"" + std::string(396, '0') + "2000\"]\r\n",
       {row("A", 0, 2400, 2400, 1), row("B", 2000, -400, -2400, 1)}, nullptr},
      // Before the first game there is no row to store it in.
      {"before any game", "[WhiteElo \"" + std::string(400, '9') + "\"]\r\n", {}, nullptr},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(HostileFiles, RatingOfHalfAGigabyteOfLeadingZeros) {
  // The fast path reads a rating value piece by piece and keeps none of its
  // digits.  The plain path holds whole lines by design and is not run here.
  ScratchDir dir;
  const std::string game = "[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"";
  write_file("short.pgn", game + "2345\"]\r\n");
  std::FILE* f = std::fopen("in.pgn", "wb");
  ASSERT_TRUE(f);
  std::fwrite(game.data(), 1, game.size(), f);
  const std::string zeros(1u << 20, '0');
  for (int i = 0; i < 500; ++i) std::fwrite(zeros.data(), 1, zeros.size(), f);
  std::fputs("2345\"]\r\n", f);
  ASSERT_EQ(std::fclose(f), 0);

  const Path fast = paths()[0];
  const Result expected = run_in_child(fast.run, "short.pgn");
  const Result r = run_in_child(fast.run, "in.pgn");
  ASSERT_FALSE(r.crashed);
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(first_list(r.report), (std::vector<std::string>{row("A", 2345, 400, -1945, 1), row("B", 0, 1945, 1945, 1)}));
  EXPECT_EQ(r.report, expected.report);
  EXPECT_EQ(r.list_file, expected.list_file);
#if MEMORY_IS_MEASURABLE
  EXPECT_LT(r.peak_growth, 100ll << 20);
#endif
}

TEST(HostileFiles, EndOfFileByteInANameStays) {
  // temp.txt ends in the one 0x1A that the read-back drops; a 0x1A inside a
  // row stays with the row.
  expect_case({"0x1A", "[White \"A\x1A" "B\"]\r\n[Black \"\x1A\"]\r\n[Result \"1-0\"]\r\n",
               {row("\x1A", 0, -400, -400, 1), row("A\x1A" "B", 0, 400, 400, 1)}, nullptr});
}

TEST(HostileFiles, FileThatShrinksWhileItIsRead) {
  // The reader stops at what the system still gives: the lines it holds
  // already, then the end.
  ScratchDir dir;
  write_file("in.pgn", "AAAA\r\nBBBB\r\nCCCCDDDD\r\nEEEE\r\n");
  int handle = FOPEN("in.pgn");
  ASSERT_GE(handle, 0);
  LineReader reader(handle, 16);
  std::vector<std::string> lines;
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  lines.emplace_back(line);
  ASSERT_EQ(::truncate("in.pgn", 8), 0);
  while (reader.next(line)) lines.emplace_back(line);
  FCLOSE(handle);
  EXPECT_EQ(lines, (std::vector<std::string>{"AAAA", "BBBB", "CCCC"}));
}

TEST(HostileFiles, RunOnAFileCutShortMeanwhile) {
  // However the cuts fall, each path gives a whole report of the games it
  // read, never more than the file held.
  std::string games;
  for (int i = 0; i < 60000; ++i)
    games += "[White \"P" + std::to_string(i % 5000) + "\"]\r\n[Black \"Q" + std::to_string(i % 700) +
             "\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2000\"]\r\n[BlackElo \"2100\"]\r\n\r\n1. e4 1-0\r\n\r\n";
  for (const Path& path : paths()) {
    SCOPED_TRACE(path.name);
    ScratchDir dir;
    write_file("in.pgn", games);
    pid_t pid = ::fork();
    if (pid == 0) {
      // Cuts the file in steps while the parent runs.
      for (long long size = static_cast<long long>(games.size()); size > 0; size -= size / 3 + 1) {
        if (::truncate("in.pgn", size) != 0) ::_exit(1);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      ::_exit(0);
    }
    Result r = run_in_child(path.run, "in.pgn");
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_FALSE(r.crashed);
    ASSERT_FALSE(r.failed) << r.error;
    const std::size_t n = r.counts.players;
    EXPECT_LE(r.counts.games, 60000u);
    // A cut inside a name leaves a player of his own; each chunk may meet
    // another cut.
    std::size_t cuts = 0;
    for (long long size = static_cast<long long>(games.size()); size > 0; size -= size / 3 + 1) ++cuts;
    EXPECT_LE(n, 5700u + cuts);
    EXPECT_EQ(r.report.size(), 846 + 212 * n);
    EXPECT_EQ(r.list_file.size(), 53 * n + 1);
    EXPECT_EQ(first_list(r.report).size(), n);
  }
}

TEST(HostileFiles, WidthErrorOnAThreeGigabyteLineInBoundedMemory) {
  // A sparse file: one game, then one line of a rating too wide and 3 GB of
  // zero bytes.  The fast path raises the error without holding the line.
  ScratchDir dir;
  const std::string head = "[White \"a\"]\n[WhiteElo \"100000\"";
  write_file("in.pgn", head);
  ASSERT_EQ(::truncate("in.pgn", 3ll << 30), 0);
  age_access_time("in.pgn");
  const FileState before = file_state("in.pgn");
  Result r = run_in_child(paths()[0].run, "in.pgn");  // the fast path
  ASSERT_FALSE(r.crashed);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error, "Error DBFNTX/1021  Data width error: WHITEELO");
#if MEMORY_IS_MEASURABLE
  EXPECT_LT(r.peak_growth, 100ll << 20);
#endif
  EXPECT_EQ(file_state("in.pgn"), before);
}

TEST(HostileFiles, FileWhoseStatedSizeIsZeroIsReadToItsEnd) {
  // /proc/PID/environ of a child started with games in its environment: the
  // system states its size as 0, and both paths read the games.
  char entry[] = "PGN=\n[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"1-0\"]\n[WhiteElo \"2400\"]\n"
                 "[White \"Beta\"]\n[Black \"Alpha\"]\n[Result \"1/2-1/2\"]\n[BlackElo \"2350\"]\n";
  char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
  char* const envp[] = {entry, nullptr};
  pid_t child = ::fork();
  if (child == 0) {
    ::execve("/bin/sleep", argv, envp);
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  const std::string file = "/proc/" + std::to_string(child) + "/environ";
  // The child holds its new environment once the exec is through.
  for (int wait = 0; wait < 500 && read_file("/proc/" + std::to_string(child) + "/comm") != "sleep\n"; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ScratchDir dir;
  std::vector<Result> results;
  for (const Path& path : paths()) results.push_back(run_in_child(path.run, file));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  for (const Result& r : results) {
    ASSERT_FALSE(r.crashed);
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.counts.games, 2u);
    EXPECT_EQ(first_list(r.report), (std::vector<std::string>{row("Alpha", 2400, 200, -2200, 2),
                                                              row("Beta", 0, 2175, 2175, 2)}));
  }
  EXPECT_EQ(results.front().report, results.back().report);
  EXPECT_EQ(results.front().list_file, results.back().list_file);
}
