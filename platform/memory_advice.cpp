// Huge-page advice and memory made resident ahead of its first writes, at
// once or on a thread of its own.
#include "platform/memory_advice.h"

#include <cstdint>
#include <sys/mman.h>

#include "platform/worker_threads.h"

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

namespace {
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
}  // namespace

void advise_huge_pages(void* begin, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + kHuge - 1) & ~(kHuge - 1);
  std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)size;
#endif
}

void populate_memory(void* begin, std::size_t size, unsigned threads) {
#if defined(MADV_POPULATE_WRITE)
  // Whole pages only: the partial ones at either end belong partly to
  // other data, and their writes fault them in soon enough.
  std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kPage - 1);
  if (to <= from) return;
  std::uintptr_t pages = (to - from) / kPage;
  if (threads < 1) threads = 1;
  if (threads > pages) threads = static_cast<unsigned>(pages);
  auto populate = [=](unsigned part) {
    std::uintptr_t a = from + pages * part / threads * kPage, b = from + pages * (part + 1) / threads * kPage;
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
  };
  run_jobs(threads, populate);
#else
  (void)begin;
  (void)size;
  (void)threads;
#endif
}

void Prefaulter::start(void* begin, std::size_t size, unsigned threads) {
  // Only a hint: memory it cannot have for its helpers leaves the pages to
  // the first writes, and nothing may leave a thread's body.
  start_thread(thread_, [=] {
    try {
      populate_memory(begin, size, threads);
    } catch (...) {
    }
  });
}

void Prefaulter::finish() {
  for (std::thread& t : thread_) t.join();
  thread_.clear();
}
