// Starting threads without letting a refusal end the process, and jobs
// whose exceptions come back to the caller.
#include "platform/worker_threads.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>

namespace {

// The first exception of a set of jobs, from any thread.
class FirstFailure {
 public:
  void keep(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!first_) first_ = std::move(failure);
  }
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr first_;
};

// Joins every thread started when it goes, so that no exception can leave a
// joinable thread behind (which would end the process).
class JoinOnExit {
 public:
  explicit JoinOnExit(std::vector<std::thread>& threads) : threads_(threads) {}
  ~JoinOnExit() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }
  JoinOnExit(const JoinOnExit&) = delete;
  JoinOnExit& operator=(const JoinOnExit&) = delete;

 private:
  std::vector<std::thread>& threads_;
};

}  // namespace

bool start_thread(std::vector<std::thread>& threads, std::function<void()> body) {
  try {
    threads.emplace_back(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;  // EAGAIN: no room for another thread or its stack
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void run_jobs(unsigned n, const std::function<void(unsigned)>& job) {
  if (n == 0) return;
  FirstFailure failure;
  // current_exception() takes the exception in flight without copying it,
  // so keeping it needs no memory, also when memory has run out.
  auto guarded = [&job, &failure](unsigned i) {
    try {
      job(i);
    } catch (...) {
      failure.keep(std::current_exception());
    }
  };
  std::vector<std::thread> threads;
  std::vector<unsigned> refused;
  // All the room first: past this point nothing allocates on this thread.
  threads.reserve(n - 1);
  refused.reserve(n - 1);
  {
    const JoinOnExit join(threads);
    for (unsigned i = 1; i < n; ++i)
      if (!start_thread(threads, [&guarded, i] { guarded(i); })) refused.push_back(i);
    guarded(0);
    for (unsigned i : refused) guarded(i);
  }
  failure.rethrow();
}

unsigned threads_for(std::size_t items, std::size_t per_thread, unsigned requested) {
  if (requested != 0) return requested;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<std::size_t>(items / per_thread, 1, cores));
}
