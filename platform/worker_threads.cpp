// Starting threads without letting a refusal end the process.
#include "platform/worker_threads.h"

#include <new>
#include <system_error>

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
  std::vector<std::thread> threads;
  std::vector<unsigned> refused;
  for (unsigned i = 1; i < n; ++i)
    if (!start_thread(threads, [&job, i] { job(i); })) refused.push_back(i);
  if (n > 0) job(0);
  for (unsigned i : refused) job(i);
  for (std::thread& t : threads) t.join();
}
