// Memory that runs out during a run, on the main thread or on a worker, by a
// refused allocation or under a limit on the address space: the run ends
// with the report or with the out-of-memory error of the step that ran out,
// never a crash, and leaves no descriptor open, no table behind and temp.txt
// as a listing left it.  Every run goes in a child process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "app/list_file.h"
#include "app/performance_run.h"
#include "app/tournament_rating.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "bench/pgn_generator.h"
#include "platform/runtime_error.h"
#include "support/child_fields.h"
#include "support/refused_allocations.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SPACE_IS_LIMITABLE 0  // the sanitizer's shadow takes terabytes of it
#else
#define ADDRESS_SPACE_IS_LIMITABLE 1
#endif

namespace {

const char kEarlierList[] = "the list of an earlier run\r\n";

std::string out_of_memory(const std::string& step) { return "Error BASE/1011  Out of memory: " + step; }

// The run as a test calls it: the fast path with its options, or the plain one.
struct Path {
  bool plain = false;
  ImportOptions options;
};

std::string run(const Path& path, const std::string& file) {
  return path.plain ? performance_report_plain(file) : performance_report_with(file, path.options);
}

Path fast(unsigned threads) {
  Path path;
  path.options.threads = threads;
  return path;
}

Path plain() {
  Path path;
  path.plain = true;
  return path;
}

// How memory runs out in the child: an allocation refused, or the address
// space limited to what the child holds and `room` bytes more.
struct Shortage {
  std::optional<AllocationToRefuse> refusal;
  long long room = -1;  // -1: no limit
};

struct Outcome {
  bool crashed = true;
  std::string error;  // the error's text; empty: the report came
  std::string report;
  bool refused = false;  // the refused allocation was met
  int descriptors_before = 0, descriptors_after = 0;
  bool tables_dropped = false;
};

int open_descriptors() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++n;
    ::closedir(dir);
  }
  return n;
}

// The child's side: the run under the shortage, then what it left.
Outcome run_short(const Path& path, const std::string& file, const Shortage& shortage) {
  Outcome o;
  o.crashed = false;
  o.descriptors_before = open_descriptors();
  {
    std::optional<AddressSpaceLimit> limit;
    std::optional<RefusedAllocation> refusal;
    if (shortage.room >= 0) limit.emplace(shortage.room);
    if (shortage.refusal) refusal.emplace(*shortage.refusal);
    try {
      o.report = run(path, file);
    } catch (const RunTimeException& e) {
      o.error = e.what();
    }
    o.refused = refusal && refusal->happened();
  }
  o.descriptors_after = open_descriptors();
  o.tables_dropped = !db_drop(kGamesTable) && !db_drop(kPlayersTable);
  return o;
}

Outcome run_in_child(const Path& path, const std::string& file, const Shortage& shortage) {
  const auto fields = fields_from_child([&] {
    ::alarm(60);  // a run that hangs is a crash
    const Outcome o = run_short(path, file, shortage);
    return std::vector<std::string>{o.error, o.report, std::to_string(o.refused), std::to_string(o.descriptors_before),
                                    std::to_string(o.descriptors_after), std::to_string(o.tables_dropped)};
  });
  Outcome o;
  if (!fields || fields->size() != 6) return o;
  const std::vector<std::string>& f = *fields;
  o.crashed = false;
  o.error = f[0];
  o.report = f[1];
  o.refused = f[2] == "1";
  o.descriptors_before = std::stoi(f[3]);
  o.descriptors_after = std::stoi(f[4]);
  o.tables_dropped = f[5] == "1";
  return o;
}

// The four lists of a report as temp.txt holds each: the rows between the
// two rules of its block, and 0x1A.
std::vector<std::string> list_files(const std::string& report) {
  const std::string rule(55, '-');
  std::vector<std::string> lists;
  for (std::size_t at = report.find(rule); at != std::string::npos;) {
    std::size_t end = report.find("\r\n" + rule, at + rule.size());
    if (end == std::string::npos) break;
    lists.push_back(report.substr(at + rule.size(), end - at - rule.size()) + "\x1A");
    at = report.find(rule, end + 2 + rule.size());
  }
  return lists;
}

// A file, its report and its four lists, run without a shortage.
class OutOfMemory : public ::testing::Test {
 protected:
  void use_file(const PgnShape& shape) {
    ASSERT_TRUE(write_generated_pgn("in.pgn", shape));
    // In a child too: the threads and the memory of a run would stay with
    // this process, and its children would find them ready under a limit.
    const Outcome o = run_in_child(fast(0), "in.pgn", {});
    ASSERT_FALSE(o.crashed);
    ASSERT_EQ(o.error, "");
    expected_ = o.report;
    lists_ = list_files(expected_);
    ASSERT_EQ(lists_.size(), 4u);
  }

  // Runs the case in a child, from temp.txt of an earlier run, and checks
  // the report or the error (of `step` when given), the descriptors, the
  // tables and temp.txt: untouched unless the listing wrote it, and then
  // one whole list (`list_left` when given).
  void expect_run(const Path& path, const Shortage& shortage, const char* step, int list_left = kAnyList) {
    write_file(kListFile, kEarlierList);
    const Outcome o = run_in_child(path, "in.pgn", shortage);
    ASSERT_FALSE(o.crashed);
    EXPECT_EQ(o.descriptors_after, o.descriptors_before);
    EXPECT_TRUE(o.tables_dropped);
    const std::string list_file = read_file(kListFile);
    if (shortage.refusal) {
      EXPECT_TRUE(o.refused);
    }
    if (step) {
      EXPECT_EQ(o.error, out_of_memory(step));
    }
    if (o.error.empty()) {
      EXPECT_TRUE(o.report == expected_) << "a report of " << o.report.size() << " bytes";
      EXPECT_EQ(list_file, lists_[3]);
      return;
    }
    const bool listed = o.error == out_of_memory("listing the players");
    EXPECT_TRUE(listed || o.error == out_of_memory("reading the games") ||
                o.error == out_of_memory("counting the players"))
        << o.error;
    EXPECT_TRUE(o.report.empty());
    const bool earlier = list_file == kEarlierList;
    const bool a_list = std::find(lists_.begin(), lists_.end(), list_file) != lists_.end();
    EXPECT_TRUE(earlier || (listed && a_list)) << "temp.txt of " << list_file.size() << " bytes";
    if (list_left == kEarlier) {
      EXPECT_TRUE(earlier);
    } else if (list_left >= 0) {
      EXPECT_TRUE(list_file == lists_[list_left]) << "temp.txt of " << list_file.size() << " bytes";
    }
  }

  static constexpr int kEarlier = -1, kAnyList = -2;

  ScratchDir dir_;
  std::string expected_;
  std::vector<std::string> lists_;
};

// Some 20,000 games among 23,000 players in seven chunks: the allocations of
// each step differ enough in size to pick one by its size.
PgnShape many_players() {
  PgnShape shape;
  shape.games = 20000;
  shape.players = 40000;
  return shape;
}

TEST_F(OutOfMemory, RefusedAllocationEndsTheRunWithTheErrorOfItsStep) {
  use_file(many_players());
  // A string holds one byte more than its text, where temp.txt has the 0x1A.
  const std::size_t report = expected_.size() + 1, list = lists_[0].size();
  const std::size_t players = (expected_.size() - 846) / 212;
  using enum RefusedOn;
  const struct {
    const char* what;
    Path path;
    AllocationToRefuse refusal;
    const char* step;
    int list_left;
  } cases[] = {
      {"a chunk's rows, on a worker", fast(4), {other_thread, 16 << 10}, "reading the games", kEarlier},
      {"a share of the tally, on a worker", fast(4), {other_thread, 500 << 10}, "counting the players", kEarlier},
      {"the import's read buffer", fast(1), {main_thread, 200 << 10}, "reading the games", kEarlier},
      {"the plain import's line buffer", plain(), {main_thread, 16 << 10}, "reading the games", kEarlier},
      {"the tally's room for its players", fast(1), {main_thread, 2 << 20}, "counting the players", kEarlier},
      {"the report", fast(1), {main_thread, report}, "listing the players", kEarlier},
      // Each list is sorted before the file is written: a key of 32 bytes a
      // name, then 4 bytes a row for its order.
      {"the sort keys of the first list", fast(1), {main_thread, 32 * players, 32 * players}, "listing the players",
       kEarlier},
      // Behind the first list's order and where each of its rows stands,
      // which the other lists copy their rows from.
      {"the order of the second list", fast(1), {main_thread, 4 * players, 4 * players, 2}, "listing the players", 0},
      // The plain lists: the rows are made before the file is written.
      {"the rows of the first plain list", plain(), {main_thread, list, list}, "listing the players", kEarlier},
      // Behind the first list's rows, of the same size.
      {"the rows of the second plain list", plain(), {main_thread, list, list, 1}, "listing the players", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_run(c.path, {c.refusal, -1}, c.step, c.list_left);
  }
}

TEST_F(OutOfMemory, LimitedAddressSpaceGivesTheReportOrTheError) {
#if ADDRESS_SPACE_IS_LIMITABLE
  PgnShape shape;
  shape.games = 200000;
  shape.players = 20000;
  shape.short_games = true;
  use_file(shape);
  for (const Path& path : {fast(0), plain()})
    for (long long megabytes : {0, 16, 64, 192, 1024}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB more on the " + (path.plain ? "plain" : "fast") + " path");
      expect_run(path, {std::nullopt, megabytes << 20}, nullptr);
    }
#else
  GTEST_SKIP() << "the sanitizer needs an unlimited address space";
#endif
}

}  // namespace
