// The list file temp.txt in a folder shared with others: two runs at once
// each keep their own lists, and a temp.txt that is a link or a pipe gives
// the create error at once, its target untouched.  Every run goes in a child
// process with an alarm set, so that a run that waits for ever fails the
// test instead of stalling the suite.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/tournament_rating.h"
#include "support/pgn_game.h"
#include "support/raised_error.h"
#include "support/test_support.h"

namespace {

using ::testing::ExitedWithCode;

// A round of `players` games among players named `prefix` and a number,
// each with a rating of its own, so that the four lists differ.
std::string tournament(const std::string& prefix, int players) {
  std::string pgn;
  for (int i = 0; i < players; ++i) {
    const int j = (i * 7 + 1) % players;
    pgn += pgn_game(prefix + std::to_string(i), prefix + std::to_string(j),
                    i % 3 == 0 ? "1-0" : i % 3 == 1 ? "0-1" : "1/2-1/2", 1500 + i * 37 % 900, 1500 + j * 37 % 900);
  }
  return pgn;
}

// In a child: the run's error text between brackets on stderr, or "none".
void print_run_error(const std::string& file) {
  ::alarm(20);
  const std::string error = raised_error([&] { performance_report(file); });
  std::fprintf(stderr, "[%s]\n", error.empty() ? "none" : error.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

std::string bracketed(const std::string& text) { return "\\[" + literally(text) + "\\]"; }

const char kVictim[] = "victim.txt";
const char kVictimContent[] = "another user's file\n";
const char kMissing[] = "missing.txt";

}  // namespace

TEST(ListFile, TwoRunsAtOnceInOneFolderKeepTheirOwnLists) {
  const std::string names[2] = {"a.pgn", "b.pgn"};
  const std::string games[2] = {tournament("Alpha", 300), tournament("Beta", 180)};
  std::string expected[2];
  {
    ScratchDir alone;
    for (int i = 0; i < 2; ++i) {
      write_file(names[i], games[i]);
      expected[i] = performance_report(names[i]);
    }
  }
  ScratchDir shared;
  for (int i = 0; i < 2; ++i) write_file(names[i], games[i]);

  // Both children start when the parent closes the pipe's writing end.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  constexpr int kRuns = 60;
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      ::alarm(60);
      ::close(start[1]);
      char c;
      while (::read(start[0], &c, 1) > 0) {
      }
      int wrong = 0;
      for (int run = 0; run < kRuns; ++run) {
        try {
          if (performance_report(names[i]) != expected[i]) ++wrong;
        } catch (...) {
          ++wrong;
        }
      }
      ::_exit(wrong);
    }
  }
  ::close(start[0]);
  ::close(start[1]);
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    ASSERT_TRUE(WIFEXITED(status)) << "run " << i << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong reports of " << kRuns << " on " << names[i];
  }
}

TEST(ListFile, LinkOrPipeGivesTheCreateErrorAtOnce) {
  // Each case makes temp.txt and gives the reading end of a pipe, or -1.
  struct Case {
    const char* what;
    std::function<int()> make;
    const char* error;
  };
  const Case cases[] = {
      {"a link to a file", [] {
         std::filesystem::create_symlink(kVictim, "temp.txt");
         return -1;
       },
       "Error TERM/2015  Create error: temp.txt (DOS Error 40)"},  // ELOOP
      {"a link to no file", [] {
         std::filesystem::create_symlink(kMissing, "temp.txt");
         return -1;
       },
       "Error TERM/2015  Create error: temp.txt (DOS Error 40)"},
      {"a pipe without a reader", [] {
         ::mkfifo("temp.txt", 0666);
         return -1;
       },
       "Error TERM/2015  Create error: temp.txt (DOS Error 6)"},  // ENXIO
      {"a pipe with a reader", [] {
         ::mkfifo("temp.txt", 0666);
         return ::open("temp.txt", O_RDONLY | O_NONBLOCK);
       },
       "Error TERM/2015  Create error: temp.txt (DOS Error 5)"},  // not a regular file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file("games.pgn", tournament("P", 5));
    write_file(kVictim, kVictimContent);
    const int reader = c.make();
    EXPECT_EXIT(print_run_error("games.pgn"), ExitedWithCode(0), bracketed(c.error));
    EXPECT_EQ(read_file(kVictim), kVictimContent);
    EXPECT_FALSE(std::filesystem::exists(kMissing));
    if (reader >= 0) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "the list went into the pipe";
      ::close(reader);
    }
  }
}
