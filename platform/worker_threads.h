// Threads the system may refuse.  Under a limit on processes or on address
// space, starting a thread fails; the work then goes on with the threads
// that did start, down to the calling thread alone.
#pragma once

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
