// Threads the system may refuse.  Under a limit on processes or on address
// space, starting a thread fails; the work then goes on with the threads
// that did start, down to the calling thread alone.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// Starts `body` on a thread of its own and adds it to `threads`; false, with
// nothing started, when the system refuses the thread.  An exception that
// leaves `body` ends the process, so a body catches its own.
bool start_thread(std::vector<std::thread>& threads, std::function<void()> body);

// Runs job(0) .. job(n - 1) and returns when all are done: job(0) on the
// calling thread, every other on a thread of its own where one can be had
// and else on the calling thread after job(0).  The jobs must not wait for
// each other.  A job may throw: the others still run to their end, and then
// the first exception thrown, on whichever thread, is rethrown here.
void run_jobs(unsigned n, const std::function<void(unsigned)>& job);

// The threads for `items` pieces of work, where a thread pays off from
// `per_thread` of them on: at least one, at most one a core.  A `requested`
// count other than 0 is taken as it is.
unsigned threads_for(std::size_t items, std::size_t per_thread, unsigned requested = 0);

// The `part`-th of `parts` stretches of [0, n), as even as whole numbers
// allow; together, in order, they cover it once.
struct Stretch {
  std::size_t from, to;
};
inline Stretch stretch_of(std::size_t n, unsigned parts, unsigned part) {
  return {n * part / parts, n * (part + 1) / parts};
}
