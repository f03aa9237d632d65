// The list file temp.txt in a folder shared with others: the report holds
// what the run wrote, whatever is done to temp.txt meanwhile; a lock that
// another process holds keeps a run waiting only for a bounded time, and one
// that its own process holds not at all; runs at once each keep their own
// lists and leave one run's whole last list; a temp.txt that is a link or a
// pipe gives the create error at once, its target untouched.  Every run goes
// in a child process with an alarm set, so that a run that waits for ever
// fails the test instead of stalling the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/list_file.h"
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

// What a run on `pgn` gives in a folder of its own: the report, and temp.txt
// afterwards.
struct Alone {
  std::string report, last_list;
};

Alone run_alone(const std::string& pgn) {
  ScratchDir alone;
  write_file("games.pgn", pgn);
  Alone a;
  a.report = performance_report("games.pgn");
  a.last_list = read_file(kListFile);
  return a;
}

// In a child: how the run on `file` ended, between brackets on stderr: "own
// report" when it gave `own`, "another report", or the error's text.
void print_outcome(const std::string& file, const std::string& own) {
  std::string report;
  const std::string error = raised_error([&] { report = performance_report(file); });
  std::fprintf(stderr, "[%s]\n", !error.empty() ? error.c_str() : report == own ? "own report" : "another report");
  std::fflush(stderr);
}

std::string bracketed(const std::string& text) { return "\\[" + literally(text) + "\\]"; }

const char kVictim[] = "victim.txt";
const char kVictimContent[] = "another user's file\n";
const char kMissing[] = "missing.txt";
const char kCreateLoop[] = "Error TERM/2015  Create error: temp.txt (DOS Error 40)";  // ELOOP

const char kLink[] = "link.txt";

// In a child, the other user of the folder: a thread watches the folder and
// renames a link to the victim over temp.txt as soon as the `listing`-th
// descriptor written to temp.txt closes, while the run goes on.  Opens are
// watched too, only so that two closes never stand next to each other in
// the queue, where inotify would merge them into one.
void run_with_link_swapped_in(int listing, const std::string& own) {
  ::alarm(20);
  std::filesystem::create_symlink(kVictim, kLink);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, ".", IN_OPEN | IN_CLOSE_WRITE) < 0) std::_Exit(2);
  std::thread other([watch, listing] {
    alignas(inotify_event) char events[4096];
    for (int closes = 0; closes < listing;) {
      const ssize_t n = ::read(watch, events, sizeof events);
      if (n <= 0) std::_Exit(3);
      for (const char* p = events; p < events + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if ((e->mask & IN_CLOSE_WRITE) && e->len > 0 && std::strcmp(e->name, kListFile) == 0 &&
            ++closes == listing) {
          ::rename(kLink, kListFile);
          return;
        }
        p += sizeof(inotify_event) + e->len;
      }
    }
  });
  print_outcome("games.pgn", own);
  other.join();
  std::_Exit(0);
}

// Another process holding an exclusive lock on temp.txt through a read-only
// descriptor, for a minute or until it is killed when this goes.
class LockHolder {
 public:
  LockHolder() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(70);
      const int fd = ::open(kListFile, O_RDONLY);
      const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      ::sleep(60);
      ::_exit(0);
    }
    ::close(ready[1]);
    char held = 'n';
    holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

}  // namespace

// A link renamed over temp.txt right after a listing closes it: a later
// listing refuses the link, and after the last one nothing reads the file,
// so no report ever shows the other file, which stays untouched.
TEST(ListFile, ALinkRenamedOverTheListFileNeverReachesTheReport) {
  ScratchDir dir;
  const std::string pgn = tournament("P", 40);
  const std::string own = run_alone(pgn).report;
  write_file("games.pgn", pgn);
  write_file(kVictim, kVictimContent);
  constexpr int kRunsPerListing = 10;
  for (int listing = 1; listing <= 4; ++listing) {
    // Before the last listing the swap may come in time for the next one's
    // create, or after it.
    const std::string either = bracketed("own report") + "|" + bracketed(kCreateLoop);
    const std::string outcome = listing == 4 ? bracketed("own report") : std::string("(") + either + ")";
    for (int run = 0; run < kRunsPerListing; ++run) {
      SCOPED_TRACE("swapped after listing " + std::to_string(listing) + ", run " + std::to_string(run));
      std::filesystem::remove(kListFile);
      std::filesystem::remove(kLink);
      EXPECT_EXIT(run_with_link_swapped_in(listing, own), ExitedWithCode(0), outcome);
      EXPECT_TRUE(std::filesystem::is_symlink(kListFile)) << "the link was never swapped in";
      EXPECT_EQ(read_file(kVictim), kVictimContent);
    }
  }
}

// The run waits for the lock only for its bound, then lists without it, and
// temp.txt holds its last list.
TEST(ListFile, ALockHeldByAnotherProcessHoldsTheRunUpOnlyForABoundedTime) {
  ScratchDir dir;
  const std::string pgn = tournament("P", 40);
  const Alone alone = run_alone(pgn);
  write_file("games.pgn", pgn);
  write_file(kListFile, "held by another process");
  const LockHolder holder;
  ASSERT_TRUE(holder.holds());
  EXPECT_EXIT(
      {
        ::alarm(10);
        print_outcome("games.pgn", alone.report);
        std::_Exit(0);
      },
      ExitedWithCode(0), bracketed("own report"));
  EXPECT_EQ(read_file(kListFile), alone.last_list);
}

// A run nested in one that holds the lock, or one on another thread, goes
// on: the holder cannot let go while it waits.
TEST(ListFile, ASecondRunWhileItsProcessHoldsTheLockGoesOn) {
  ScratchDir dir;
  const std::string pgn = tournament("P", 40);
  const std::string own = run_alone(pgn).report;
  write_file("games.pgn", pgn);
  for (const bool on_thread : {false, true}) {
    SCOPED_TRACE(on_thread ? "on another thread" : "on the same thread");
    EXPECT_EXIT(
        {
          ::alarm(10);
          const ListFileLock held(kListFile);
          if (on_thread) {
            std::thread([&] { print_outcome("games.pgn", own); }).join();
          } else {
            print_outcome("games.pgn", own);
          }
          std::_Exit(0);
        },
        ExitedWithCode(0), bracketed("own report"));
  }
}

TEST(ListFile, RunsAtOnceInOneFolderEachKeepTheirOwnListsAndLeaveOneWholeLastList) {
  const struct {
    int runners, runs;
  } cases[] = {{2, 60}, {16, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.runners) + " runs at once");
    std::vector<std::string> names, pgns;
    std::vector<Alone> alone;
    for (int i = 0; i < c.runners; ++i) {
      names.push_back(std::string("r") + std::to_string(i) + ".pgn");
      pgns.push_back(tournament(std::string(1, static_cast<char>('A' + i)) + "layer", 60 + 17 * i));
      alone.push_back(run_alone(pgns.back()));
    }
    ScratchDir shared;
    for (int i = 0; i < c.runners; ++i) write_file(names[i], pgns[i]);

    // All children start when the parent closes the pipe's writing end.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < c.runners; ++i) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::alarm(60);
        ::close(start[1]);
        char byte;
        while (::read(start[0], &byte, 1) > 0) {
        }
        int wrong = 0;
        for (int run = 0; run < c.runs; ++run) {
          try {
            if (performance_report(names[i]) != alone[i].report) ++wrong;
          } catch (...) {
            ++wrong;
          }
        }
        ::_exit(wrong);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (int i = 0; i < c.runners; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
      ASSERT_TRUE(WIFEXITED(status)) << "run " << i << " ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong reports of " << c.runs << " on " << names[i];
    }
    const std::string last = read_file(kListFile);
    EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [&](const Alone& a) { return a.last_list == last; }))
        << "temp.txt is no run's whole last list: " << last.size() << " bytes";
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
       kCreateLoop},
      {"a link to no file", [] {
         std::filesystem::create_symlink(kMissing, "temp.txt");
         return -1;
       },
       kCreateLoop},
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
    EXPECT_EXIT(
        {
          ::alarm(20);
          print_outcome("games.pgn", "");
          std::_Exit(0);
        },
        ExitedWithCode(0), bracketed(c.error));
    EXPECT_EQ(read_file(kVictim), kVictimContent);
    EXPECT_FALSE(std::filesystem::exists(kMissing));
    if (reader >= 0) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "the list went into the pipe";
      ::close(reader);
    }
  }
}
