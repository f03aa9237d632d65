// Work split over threads still gets done, with the same result, when the
// system refuses some or all of the threads (a process or memory limit).
// The test program stands in for the system: its pthread_create refuses
// threads on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/performance_run.h"
#include "app/tournament_rating.h"
#include "bench/pgn_generator.h"
#include "platform/memory_advice.h"
#include "platform/worker_threads.h"
#include "support/test_support.h"

namespace {

// How many more threads may start; negative: no limit.
std::atomic<int> threads_left{-1};

class RefusedThreads {
 public:
  explicit RefusedThreads(int allowed) { threads_left = allowed; }
  ~RefusedThreads() { threads_left = -1; }
};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  for (int left = threads_left.load(); left >= 0; ) {
    if (left == 0) return EAGAIN;
    if (threads_left.compare_exchange_weak(left, left - 1)) break;
  }
  return real(thread, attr, start, arg);
}

namespace {

TEST(WorkerThreadsTest, JobsRefusedAThreadRunOnTheCaller) {
  for (int allowed : {0, 1, 2}) {
    SCOPED_TRACE(allowed);
    std::vector<int> done(5, 0);
    {
      RefusedThreads limit(allowed);
      run_jobs(5, [&](unsigned i) { ++done[i]; });
    }
    EXPECT_EQ(done, std::vector<int>(5, 1));

    std::vector<std::thread> threads;
    RefusedThreads limit(0);
    EXPECT_FALSE(start_thread(threads, [] {}));
    EXPECT_TRUE(threads.empty());
  }
}

TEST(WorkerThreadsTest, AJobsExceptionComesOutOnTheCallerOnceAllJobsRan) {
  for (int allowed : {-1, 0, 2}) {  // -1: every thread starts
    for (unsigned thrower : {0u, 1u, 4u}) {
      SCOPED_TRACE("allowed " + std::to_string(allowed) + ", job " + std::to_string(thrower) + " throws");
      std::vector<int> done(5, 0);
      RefusedThreads limit(allowed);
      EXPECT_THROW(run_jobs(5,
                            [&](unsigned i) {
                              ++done[i];
                              if (i == thrower) throw std::bad_alloc();
                            }),
                   std::bad_alloc);
      EXPECT_EQ(done, std::vector<int>(5, 1));
    }
  }
  // On the calling thread alone the jobs run in order: the first to throw
  // is the one that comes out.
  RefusedThreads limit(0);
  EXPECT_THROW(run_jobs(4,
                        [](unsigned i) {
                          if (i == 1) throw std::length_error("first");
                          if (i == 2) throw std::bad_alloc();
                        }),
               std::length_error);
}

TEST(WorkerThreadsTest, MemoryIsKeptWhenNoHelperStarts) {
  std::vector<char> block(1 << 20, 'x');
  RefusedThreads limit(0);
  populate_memory(block.data(), block.size(), 4);
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string(block.size(), 'x'));
}

TEST(WorkerThreadsTest, ReportIsTheSameWithThreadsRefused) {
  ScratchDir dir;
  PgnShape shape;
  shape.games = 3000;
  shape.players = 300;
  ASSERT_TRUE(write_generated_pgn("games.pgn", shape));
  ImportOptions options;  // many chunks on four threads
  options.chunk_bytes = 8191;
  options.piece_bytes = 1021;
  options.threads = 4;
  const std::string expected = performance_report_with("games.pgn", options);
  ASSERT_EQ(expected.size() % 212, 846u % 212);
  for (int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    RefusedThreads limit(allowed);
    EXPECT_EQ(performance_report_with("games.pgn", options), expected);
    EXPECT_EQ(performance_report("games.pgn"), expected);
  }
}

}  // namespace
