// Advice to the operating system on how to back large blocks of memory.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

// Asks for huge pages behind the whole 2 MiB pages inside [begin, begin +
// size): far fewer page faults when a table of many megabytes is first
// written.  Only advice: nothing changes where the system ignores it.
void advise_huge_pages(void* begin, std::size_t size);

// Makes the pages of [begin, begin + size) resident and writable before
// their first write, on `threads` threads at once, without changing a byte.
// Fresh memory is slow to touch on some systems (a virtual machine backs it
// only when first used), and touched in parallel it comes in much faster.
// Only a hint: where the system lacks it, the writes fault the pages in.
void populate_memory(void* begin, std::size_t size, unsigned threads);

// populate_memory on a thread of its own while the caller goes on; only a
// hint, so a thread the system refuses leaves it to the first writes.  The
// memory must stay where it is until finish(), which the destructor calls.
class Prefaulter {
 public:
  Prefaulter() = default;
  ~Prefaulter() { finish(); }
  Prefaulter(const Prefaulter&) = delete;
  Prefaulter& operator=(const Prefaulter&) = delete;

  void start(void* begin, std::size_t size, unsigned threads);
  // Waits for the memory given to start(), if any, to be resident.
  void finish();

 private:
  std::vector<std::thread> thread_;  // none, or the one at work
};
